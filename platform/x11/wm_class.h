#pragma once

#include <optional>
#include <string_view>

namespace platform::x11 {

// The class part of a WM_CLASS property value: the second of its NUL-terminated strings
// (the first is the instance name). Without a second string there is no class. VALUE is
// the property whole when COMPLETE, else only its start: then the class counts only when
// its NUL lies within VALUE, since the rest of it is unknown. A whole value may lack the
// final NUL.
std::optional<std::string_view> ClassPartOfWmClass(std::string_view value, bool complete);

}  // namespace platform::x11
