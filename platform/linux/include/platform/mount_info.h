#pragma once

#include <string>
#include <string_view>

namespace platform {

// Decodes a path field of /proc/self/mountinfo, where the kernel writes space, tab,
// newline and backslash as octal escapes ("\040", "\011", "\012", "\134").
std::string DecodeMountInfoPath(std::string_view field);

// Whether the mountinfo text lists a file system mounted on mount_point (the fifth field
// of a line, compared exactly after decoding).
bool MountInfoHasMountPoint(std::string_view mountinfo, std::string_view mount_point);

}  // namespace platform
