#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/mount_info.h"

namespace exam_disk {

// A line of /proc/self/mountinfo, and its parser: the platform's, which the drive rule
// reads too.
using platform::MountEntry;
using platform::ParseMountInfo;
using platform::ParseMountInfoLine;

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
