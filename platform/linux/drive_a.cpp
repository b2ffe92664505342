#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <system_error>
#include <vector>

#include "platform/drive.h"
#include "platform/linux_file_services.h"

namespace platform {
namespace {

// The account's name, as the automounter names the user's folder; empty when the account
// has none that can be a folder's name.
std::string AccountName(uid_t user) {
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
      found->pw_name == nullptr) {
    return {};
  }
  const std::string name = found->pw_name;
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) {
    return {};
  }
  return name;
}

}  // namespace

std::filesystem::path DriveFolderSpelling(const std::filesystem::path& folder) {
  if (folder.empty()) return folder;
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(folder, ec);
  std::string text = (ec ? folder : absolute).lexically_normal().string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

DriveA DriveA::Folder(const std::filesystem::path& folder) {
  DriveA drive;
  drive.root = DriveFolderSpelling(folder);
  drive.must_be_mount_point = false;
  return drive;
}

DriveA DriveA::MountPoint(const std::filesystem::path& point,
                          const std::filesystem::path& automounts) {
  DriveA drive;
  drive.root = DriveFolderSpelling(point);
  drive.must_be_mount_point = true;
  drive.automounts = DriveFolderSpelling(automounts);
  return drive;
}

DriveA DriveA::FromEnvironment() {
  const char* named = std::getenv("EXAM_LOGIN_DRIVE_A");
  if (named != nullptr && *named != '\0') return Folder(named);
  return MountPoint("/media/floppy0").WithSticksOf(getuid());
}

DriveA DriveA::WithSticksOf(std::uint32_t user) const {
  if (!must_be_mount_point) return *this;
  const std::string account = AccountName(user);
  return MountPoint(
      root, account.empty() ? std::filesystem::path() : std::filesystem::path("/media") / account);
}

std::unique_ptr<FileServices> MakeFileServices(const DriveA& drive) {
  return MakeLinuxFileServices(drive, AttributeBackend::kByFileSystem);
}

}  // namespace platform
