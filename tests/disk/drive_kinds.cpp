/*
 * Gives the disk tests a drive A: on a temporary folder or a tmpfs mount, and reads the outcome
 * straight from the host, so that checks do not rely on the file services under test.
 */
#include "drive_kinds.h"

#include <sys/xattr.h>

#include <cstdlib>
#include <stdexcept>
#include <system_error>

namespace disk_test {

std::string DriveKindName(DriveKind kind) {
  return kind == DriveKind::kExt4Folder ? "Ext4Folder" : "Tmpfs";
}

TestDrive::TestDrive(DriveKind kind, std::size_t tmpfs_bytes) {
  if (kind == DriveKind::kExt4Folder) {
    dir_ = std::make_unique<test_support::TempDir>("disk");
    root_ = dir_->path();
  } else {
    mount_ = test_support::ScratchMount::Tmpfs(tmpfs_bytes);
    root_ = mount_->path();
  }
  // Needs root_ set by either branch; declared last, fs_ is destroyed before the folder or mount
  // under it.
  fs_ = test_support::FileServicesOn(root_);
}

std::optional<std::uint32_t> HostDosAttributes(const std::filesystem::path& file) {
  char value[64] = {};
  const ssize_t n = lgetxattr(file.c_str(), "user.DOSATTRIB", value, sizeof value - 1);
  if (n < 0) return std::nullopt;
  const std::string text(value, static_cast<std::size_t>(n));
  if (text.rfind("0x", 0) != 0) {
    throw std::runtime_error("user.DOSATTRIB of " + file.string() + " is not hex text");
  }
  // Skips the prefix: "0x7" gives 7.
  return static_cast<std::uint32_t>(std::strtoul(text.c_str() + 2, nullptr, 16));
}

bool HostEntryExists(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

}  // namespace disk_test
