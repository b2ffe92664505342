#pragma once

#include <string>
#include <string_view>

namespace disk_test {

// Bytes from hex text; blanks between the digits are ignored ("0a000000 0e5a0000").
std::string FromHex(std::string_view hex);

// Hex text of bytes, one blank after every cell of 4, for readable failure messages.
std::string ToHex(std::string_view bytes);

// Fixtures below are computed by hand for this mask; every other build's records differ.
inline constexpr unsigned kFixtureMask = 0x5A3C;

}  // namespace disk_test
