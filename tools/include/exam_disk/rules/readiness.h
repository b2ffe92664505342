#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "exam_disk/rules/fat_boot.h"
#include "exam_disk/rules/fsck_report.h"
#include "exam_disk/rules/mount_table.h"
#include "platform/drive.h"

namespace exam_disk {

// The exam stick's volume label, which the fstab line mounts by and the automounter names
// the stick's folder by.
using platform::kExamDiskLabel;
// Room the program needs on the disk: the run tag, A:\Source, and the record written
// beside the one it replaces, each in a cluster of its own, and one to spare.
inline constexpr std::uint64_t kMinFreeClusters = 4;

// What check found out about the disk in drive A:; an unset fact was not found out.
struct DiskFacts {
  // Two or more: every stick labelled for the exam that is in sight (the automounter's
  // folders, else the devices), of which exam-login takes none.
  std::vector<std::string> sticks;
  // The folder of its file system that the mount at drive A: shows, when not its root.
  std::optional<std::string> mounted_folder;
  // A file system mounted at drive A:'s folder, with its type and options.
  std::optional<std::string> mounted_type;
  std::optional<FatMountOptions> options;
  // The device: the mount's, or when nothing is mounted the stick the label names.
  bool device_found = false;
  bool device_readable = false;
  std::optional<FatBoot> boot;       // when the device was read and holds FAT
  std::optional<std::string> label;  // as mount's LABEL= sees it
  std::optional<FsckReport> fsck;    // when fsck.fat ran
  bool fsck_missing = false;         // fsck.fat is not installed
  std::optional<std::uint32_t> candidate_uid;
  std::optional<std::uint64_t> free_clusters;  // of the mount
  bool run_tag = false;
  bool login_record = false;   // any file under the record's name
  bool files_readable = true;  // drive A:'s folder can be listed
};

enum class Problem {
  kSeveralSticks,      // more than one stick labelled EXAMDISK: none is checked
  kNotFileSystemRoot,  // a folder of a file system is mounted at drive A:, not its root
  kNoDisk,             // nothing mounted and no stick labelled EXAMDISK
  kNotMounted,         // the stick is there but not mounted at drive A:
  kNotVfat,            // mounted as another file system type
  kNotFat,             // the device holds no FAT file system
  kWrongLabel,
  kNoUtf8,
  kIocharsetUtf8,
  kQuiet,
  kSysImmutable,
  kCandidateUnknown,    // nobody to compare the owner with
  kNotCandidatesMount,  // the files belong to another user
  kOwnerCannotWrite,    // fmask or dmask take the owner's read or write away
  kReadOnlyMount,
  kReadOnlyAfterErrors,  // the kernel found damage and made the file system read-only
  kLittleSpace,
  kDeviceUnreadable,     // no read access to the device: label, flag, fsck unchecked
  kFilesUnreadable,      // no access to the mounted files: tag, record, space unchecked
  kNotUnmountedCleanly,  // the dirty flag on a disk that is not mounted
  kDamaged,              // fsck.fat found inconsistencies
  kFsckMissing,
  kFsckFailed,
  kRunTag,
  kLoginRecord,
};

// Every problem that keeps the disk from being ready for a candidate, in the order a
// person mends them (the disk first, then its mount, then what is on it). Empty: ready.
std::vector<Problem> FindProblems(const DiskFacts& facts);

}  // namespace exam_disk
