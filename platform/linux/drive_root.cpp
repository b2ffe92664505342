#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "platform/drive_survey.h"
#include "platform/eintr.h"
#include "platform/errno_error.h"

namespace platform {
namespace {

using linux_impl::RetryOnEintr;
using linux_impl::UniqueFd;

constexpr int kPlaceFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;

// What the kernel says of an open folder's place in the mount tree.
struct Place {
  bool mount_root = false;
  std::optional<std::uint64_t> mount_id;  // absent on kernels before 5.8
};

int Inspect(int folder, Place& place) {
  struct statx stx {};
  if (statx(folder, "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW, STATX_TYPE | STATX_MNT_ID, &stx) !=
      0) {
    return errno;
  }
  if ((stx.stx_mask & STATX_MNT_ID) != 0) place.mount_id = stx.stx_mnt_id;
  if ((stx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0) {
    place.mount_root = (stx.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
    return 0;
  }
  struct stat self {};
  struct stat parent {};
  if (fstat(folder, &self) != 0 || fstatat(folder, "..", &parent, AT_SYMLINK_NOFOLLOW) != 0) {
    return errno;
  }
  place.mount_root = self.st_dev != parent.st_dev || self.st_ino == parent.st_ino;
  return 0;
}

DriveSurvey Unreadable(std::filesystem::path folder, int err) {
  DriveSurvey survey;
  survey.finding = DriveFinding::kUnreadable;
  survey.error = WinErrorFromErrno(err);
  survey.folder = std::move(folder);
  return survey;
}

DriveSurvey NoDisk(std::filesystem::path folder) {
  DriveSurvey survey;
  survey.folder = std::move(folder);
  return survey;
}

// Decides on the folder `place` (an O_PATH descriptor of `folder`, inspected as `where`)
// alone. Where a mount is required, only the root of a file system mounted right there is
// a disk: a bind mount of one of its folders would put the record in that folder.
DriveSurvey Decide(UniqueFd place, const Place& where, std::filesystem::path folder,
                   bool must_be_mount_point) {
  DriveSurvey survey;
  survey.folder = std::move(folder);
  if (where.mount_root && where.mount_id) {
    survey.mount = MountWithId(ReadMountInfoText(), *where.mount_id);
  }
  if (must_be_mount_point) {
    if (!where.mount_root) return survey;
    // A mount the kernel no longer lists (gone meanwhile) or cannot name is no disk.
    if (!survey.mount) return survey;
    if (survey.mount->root != "/") {
      survey.finding = DriveFinding::kNotFileSystemRoot;
      return survey;
    }
  }
  // "." of the place is that same folder: nothing is looked up by name again.
  survey.root.reset(
      RetryOnEintr([&] { return openat(place.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); }));
  if (!survey.root.valid()) {
    const int err = errno;
    DriveSurvey refused = Unreadable(std::move(survey.folder), err);
    refused.mount = std::move(survey.mount);
    return refused;
  }
  survey.finding = DriveFinding::kDisk;
  survey.error = kErrorSuccess;
  return survey;
}

// The number udisks puts after a label for its second and later mounts ("EXAMDISK1"): 0
// for the label itself, -1 for any other name.
long StickNumber(std::string_view name) {
  const std::string_view label = kExamDiskLabel;
  if (name.substr(0, label.size()) != label) return -1;
  const std::string_view digits = name.substr(label.size());
  if (digits.empty()) return 0;
  if (digits.front() == '0' || digits.size() > 9) return -1;
  long number = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  return error == std::errc() && end == digits.data() + digits.size() ? number : -1;
}

// The automounter's folders for the label, in the order udisks makes them.
int StickNames(int folder, std::vector<std::pair<long, std::string>>& names) {
  const int listing =
      RetryOnEintr([&] { return openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
  if (listing < 0) return errno;
  DIR* dir = fdopendir(listing);
  if (dir == nullptr) {
    const int err = errno;
    close(listing);
    return err;
  }
  errno = 0;
  while (const dirent* entry = readdir(dir)) {
    if (const long number = StickNumber(entry->d_name); number >= 0) {
      names.emplace_back(number, entry->d_name);
    }
  }
  const int err = errno;
  closedir(dir);
  std::sort(names.begin(), names.end());
  return err;
}

DriveSurvey SurveySticks(const DriveA& drive) {
  UniqueFd folder(RetryOnEintr([&] { return open(drive.automounts.c_str(), kPlaceFlags); }));
  if (!folder.valid()) {
    if (errno == ENOENT || errno == ENOTDIR) return NoDisk(drive.root);
    return Unreadable(drive.automounts, errno);
  }
  std::vector<std::pair<long, std::string>> names;
  if (const int err = StickNames(folder.get(), names); err != 0) {
    return Unreadable(drive.automounts, err);
  }
  // Only a mount root is a stick: udisks leaves a folder behind when it cannot remove it,
  // and an empty folder is the local disk.
  struct Stick {
    UniqueFd place;
    Place where;
    std::filesystem::path folder;
  };
  std::vector<Stick> sticks;
  for (const auto& numbered : names) {
    // A named reference, not a structured binding: clang 14 cannot capture one.
    const std::string& name = numbered.second;
    UniqueFd place(
        RetryOnEintr([&] { return openat(folder.get(), name.c_str(), kPlaceFlags | O_NOFOLLOW); }));
    Place where;
    if (!place.valid() || Inspect(place.get(), where) != 0 || !where.mount_root) continue;
    sticks.push_back({std::move(place), where, drive.automounts / name});
  }
  if (sticks.empty()) return NoDisk(drive.root);
  if (sticks.size() == 1) {
    Stick& stick = sticks.front();
    return Decide(std::move(stick.place), stick.where, std::move(stick.folder), true);
  }
  DriveSurvey survey;
  survey.finding = DriveFinding::kSeveralSticks;
  survey.folder = drive.automounts;
  for (Stick& stick : sticks) survey.sticks.push_back(std::move(stick.folder));
  return survey;
}

}  // namespace

DriveSurvey SurveyDriveA(const DriveA& drive) {
  // A path descriptor first: it needs no right to read the folder, so that a disk that is
  // there but not readable by this user is told apart from no disk.
  UniqueFd place(RetryOnEintr([&] { return open(drive.root.c_str(), kPlaceFlags); }));
  if (!place.valid() && errno != ENOENT && errno != ENOTDIR) {
    return Unreadable(drive.root, errno);
  }
  Place where;
  if (place.valid()) {
    if (const int err = Inspect(place.get(), where); err != 0) return Unreadable(drive.root, err);
  }
  if (!drive.must_be_mount_point) {
    if (!place.valid()) return NoDisk(drive.root);
    return Decide(std::move(place), where, drive.root, false);
  }
  // While anything is mounted on the mount point, it alone decides.
  if (where.mount_root) return Decide(std::move(place), where, drive.root, true);
  if (drive.automounts.empty()) return NoDisk(drive.root);
  return SurveySticks(drive);
}

}  // namespace platform
