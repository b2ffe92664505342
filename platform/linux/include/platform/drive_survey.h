#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "platform/drive.h"
#include "platform/mount_info.h"
#include "platform/unique_fd.h"
#include "platform/win_error.h"

namespace platform {

// What drive A:'s rule finds on this host at one moment.
enum class DriveFinding {
  kDisk,               // `folder` holds the disk; `root` is its open folder
  kNoDisk,             // no folder, an empty mount point, no stick mounted
  kSeveralSticks,      // `sticks` are the folders of every stick labelled for the exam
  kNotFileSystemRoot,  // `folder` has a folder inside a file system mounted on it
  kUnreadable,         // `folder` is there, but `error` tells why it cannot be opened
};

struct DriveSurvey {
  DriveFinding finding = DriveFinding::kNoDisk;
  // What FileServices::HoldDrive gives: kErrorSuccess with a disk, kErrorNotReady for no
  // disk (also several sticks, or a folder of a file system mounted as the drive).
  WinError error = kErrorNotReady;
  // The folder the finding is about; with no disk, drive A:'s folder or mount point.
  std::filesystem::path folder;
  std::vector<std::filesystem::path> sticks;
  // The mount at `folder`, where `folder` is the root of one and the kernel lists it.
  std::optional<MountEntry> mount;
  linux_impl::UniqueFd root;  // with kDisk: the disk's root folder, open for reading
};

// The one rule of which folder is drive A:, decided on open descriptors: a folder is
// looked up once, and everything else is asked of that descriptor (whether it is the root
// of a mount, which mount, whether that mount shows its file system's root). A named
// folder is the disk whenever it opens. A mount point is the disk while the root of a
// file system is mounted on it; while nothing is mounted there, the automounter's folder
// is looked in: its sub-folders EXAMDISK, EXAMDISK1, EXAMDISK2, ... (the names udisks
// gives one label's mounts) that are mount roots are the sticks, and exactly one is the
// disk, by the same test.
DriveSurvey SurveyDriveA(const DriveA& drive);

}  // namespace platform
