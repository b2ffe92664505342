#pragma once

#include <string>
#include <string_view>

namespace platform {

// Decodes a path field of /proc/self/mountinfo, where the kernel writes space, tab,
// newline and backslash as octal escapes ("\040", "\011", "\012", "\134").
std::string DecodeMountInfoPath(std::string_view field);

}  // namespace platform
