#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace exam_disk {

// One line of /proc/self/mountinfo.
struct MountEntry {
  unsigned major = 0;
  unsigned minor = 0;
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
// The mount that is seen at mount_point: the last one listed there, as later mounts cover
// earlier ones.
std::optional<MountEntry> MountAt(const std::vector<MountEntry>& mounts,
                                  std::string_view mount_point);

// The options of a FAT mount that decide whether the candidate's program works on it.
struct FatMountOptions {
  bool read_only = false;       // this mount is read-only (mounted so)
  bool fs_read_only = false;    // the file system is read-only (the kernel's remount-ro)
  bool utf8 = false;            // file names converted as UTF-8, lookups ignoring case
  bool iocharset_utf8 = false;  // lookups become case-sensitive
  bool quiet = false;           // refused attribute changes look like success
  bool sys_immutable = false;   // the system attribute needs a privilege
  std::uint32_t uid = 0;        // the files' owner (the kernel shows uid= when not 0)
  std::uint32_t gid = 0;
  unsigned fmask = 0;
  unsigned dmask = 0;
};
FatMountOptions ReadFatMountOptions(const MountEntry& mount);

}  // namespace exam_disk
