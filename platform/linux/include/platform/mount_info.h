#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Decodes a path field of /proc/self/mountinfo, where the kernel writes space, tab,
// newline and backslash as octal escapes ("\040", "\011", "\012", "\134").
std::string DecodeMountInfoPath(std::string_view field);

// One line of /proc/self/mountinfo.
struct MountEntry {
  std::uint64_t mount_id = 0;  // what statx's STATX_MNT_ID gives for a file under it
  std::uint64_t parent_id = 0;
  unsigned major = 0;
  unsigned minor = 0;
  std::string root;                        // the folder of the file system mounted: "/" its root
  std::string mount_point;                 // with the kernel's \NNN escapes undone
  std::vector<std::string> mount_options;  // of this mount: rw or ro, nosuid, ...
  std::string fs_type;
  std::string source;
  std::vector<std::string> super_options;  // of the file system: rw or ro, uid=, utf8, ...
};

// nullopt for a line that is not in mountinfo's form.
std::optional<MountEntry> ParseMountInfoLine(std::string_view line);
// Every well-formed line of a mountinfo text, in order.
std::vector<MountEntry> ParseMountInfo(std::string_view text);
// The line of the mount with this ID, if the text lists it.
std::optional<MountEntry> MountWithId(std::string_view text, std::uint64_t mount_id);

// This process's /proc/self/mountinfo, or an empty text when it cannot be read.
std::string ReadMountInfoText();

}  // namespace platform
