#include "drive_root.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/eintr.h"
#include "platform/errno_error.h"

namespace platform::linux_impl {

int IsMountRoot(int folder, bool& mount_root) {
  struct statx stx {};
  if (statx(folder, "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS, &stx) != 0) {
    return errno;
  }
  if ((stx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0) {
    mount_root = (stx.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
    return 0;
  }
  struct stat self {};
  struct stat parent {};
  if (fstat(folder, &self) != 0 || fstatat(folder, "..", &parent, AT_SYMLINK_NOFOLLOW) != 0) {
    return errno;
  }
  mount_root = self.st_dev != parent.st_dev || self.st_ino == parent.st_ino;
  return 0;
}

WinError OpenDriveRoot(const std::filesystem::path& root, bool must_be_mount_point, UniqueFd& fd) {
  fd.reset();
  // A path descriptor first: it needs no right to read the folder, so that a disk that is
  // there but not readable by this user is told apart from no disk.
  UniqueFd place(
      RetryOnEintr([&] { return open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC); }));
  if (!place.valid()) {
    if (errno == ENOENT || errno == ENOTDIR) return kErrorNotReady;
    return WinErrorFromErrno(errno);
  }
  if (must_be_mount_point) {
    bool mount_root = false;
    if (const int err = IsMountRoot(place.get(), mount_root); err != 0) {
      return WinErrorFromErrno(err);
    }
    if (!mount_root) return kErrorNotReady;
  }
  // "." of the path descriptor is that same folder: nothing is looked up by name again.
  fd.reset(
      RetryOnEintr([&] { return openat(place.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); }));
  if (!fd.valid()) return WinErrorFromErrno(errno);
  return kErrorSuccess;
}

}  // namespace platform::linux_impl
