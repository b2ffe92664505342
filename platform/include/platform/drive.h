#pragma once

#include <filesystem>
#include <memory>

#include "platform/file_services.h"

namespace platform {

// Where drive A: is on this host.
struct DriveA {
  std::filesystem::path root;
  // The default floppy mount point counts as a disk only while a file system is mounted
  // there; a folder named by EXAM_LOGIN_DRIVE_A is a disk whenever it exists.
  bool must_be_mount_point = false;

  // EXAM_LOGIN_DRIVE_A when set, else /media/floppy0 as a mount point.
  static DriveA FromEnvironment();
};

// This platform's file services on the given drive A:.
std::unique_ptr<FileServices> MakeFileServices(const DriveA& drive);

}  // namespace platform
