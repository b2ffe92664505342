#pragma once

#include <optional>
#include <string_view>

namespace platform::x11 {

// The class part of a WM_CLASS property value: the second of its NUL-terminated strings
// (the first is the instance name). A final NUL may be missing. Without a second
// string there is no class.
std::optional<std::string_view> ClassPartOfWmClass(std::string_view property);

}  // namespace platform::x11
