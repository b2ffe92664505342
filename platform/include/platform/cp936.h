#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The one converter between the program's code page 936 byte strings and UTF-8, used at
// the edges only (window fields, exam-disk output). A character that code page 936
// cannot hold is an error, never a "?".
std::optional<std::string> Utf8ToCp936(std::string_view utf8);

// Returns nullopt for bytes that are not valid code page 936; bad_offset (when given)
// receives the offset of the first such byte.
std::optional<std::string> Cp936ToUtf8(std::string_view cp936, std::size_t* bad_offset = nullptr);

// For texts fixed in the program: converts a UTF-8 literal and aborts on failure, which
// is a build fault, not a run-time condition.
std::string Cp936Literal(std::string_view utf8);

}  // namespace platform
