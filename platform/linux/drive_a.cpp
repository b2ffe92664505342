#include <cstdlib>
#include <system_error>

#include "platform/drive.h"
#include "platform/linux_file_services.h"

namespace platform {

DriveA DriveA::FromEnvironment() {
  DriveA drive;
  const char* named = std::getenv("EXAM_LOGIN_DRIVE_A");
  if (named != nullptr && *named != '\0') {
    // Fixed now, so that a later change of the working folder does not move drive A:.
    std::error_code ec;
    std::filesystem::path root = std::filesystem::absolute(named, ec);
    drive.root = ec ? std::filesystem::path(named) : root;
    drive.must_be_mount_point = false;
  } else {
    drive.root = "/media/floppy0";
    drive.must_be_mount_point = true;
  }
  return drive;
}

std::unique_ptr<FileServices> MakeFileServices(const DriveA& drive) {
  return MakeLinuxFileServices(drive, AttributeBackend::kByFileSystem);
}

}  // namespace platform
