#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>

#include "platform/file_services.h"

namespace platform {

// The volume label that `exam-disk prepare` writes, and the name under which the desktop's
// automounter (udisks) mounts such a stick in the user's folder.
inline constexpr const char* kExamDiskLabel = "EXAMDISK";

// Where drive A: is on this host. Made by the functions below, which spell every folder
// the one way the rest of the program relies on: absolute (fixed against the working
// folder when it is made), lexically normal, no trailing separator.
struct DriveA {
  // The folder named by EXAM_LOGIN_DRIVE_A, or the floppy's mount point.
  std::filesystem::path root;
  // The floppy's mount point counts as a disk only while the root of a file system is
  // mounted there; a named folder is a disk whenever it exists.
  bool must_be_mount_point = false;
  // With a mount point: the folder in which the desktop's automounter mounts the user's
  // sticks (/media/USER), where drive A: is the one stick labelled kExamDiskLabel while the
  // mount point holds none. Empty: no such folder.
  std::filesystem::path automounts;

  // A folder that is drive A: whenever it exists.
  static DriveA Folder(const std::filesystem::path& folder);
  // A mount point that is drive A: while a file system's root is mounted there, else the
  // one stick mounted in `automounts` (none when empty).
  static DriveA MountPoint(const std::filesystem::path& point,
                           const std::filesystem::path& automounts = {});
  // EXAM_LOGIN_DRIVE_A when set, else /media/floppy0 as a mount point with the sticks of
  // the real user, who runs the program.
  static DriveA FromEnvironment();
  // With a mount point: the same with the sticks that the automounter mounts for the
  // account `user`, in /media/NAME (none when the account has no name); else itself.
  DriveA WithSticksOf(std::uint32_t user) const;
};

// A host folder as DriveA spells it.
std::filesystem::path DriveFolderSpelling(const std::filesystem::path& folder);

// This platform's file services on the given drive A:.
std::unique_ptr<FileServices> MakeFileServices(const DriveA& drive);

}  // namespace platform
