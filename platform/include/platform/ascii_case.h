#pragma once

#include <string_view>

namespace platform {

// Names on the exam disk and window class names are compared as Windows compares them:
// ignoring case in the ASCII letters only; every other byte must be equal. For ASCII and
// UTF-8 text, whose multi-byte sequences hold no ASCII bytes.
bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b);

}  // namespace platform
