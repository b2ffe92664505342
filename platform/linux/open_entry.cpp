/*
 * Opens first and compares afterwards: fstat describes the descriptor itself, so a rename after
 * the open cannot change which file is checked. On failure fd is left empty.
 */
#include "open_entry.h"

#include <fcntl.h>

#include <cerrno>

#include "platform/eintr.h"
#include "platform/errno_error.h"

namespace platform::linux_impl {

WinError OpenLookedUp(int dir, const char* name, const struct stat& looked_up, int flags,
                      UniqueFd& fd, struct stat& opened) {
  fd.reset(RetryOnEintr([&] { return openat(dir, name, flags | O_CLOEXEC); }));
  if (!fd.valid()) return WinErrorFromErrno(errno);
  if (fstat(fd.get(), &opened) != 0) {
    // Closing the descriptor may overwrite errno, so it is saved first.
    const int err = errno;
    fd.reset();
    return WinErrorFromErrno(err);
  }
  if (opened.st_dev != looked_up.st_dev || opened.st_ino != looked_up.st_ino ||
      (opened.st_mode & S_IFMT) != (looked_up.st_mode & S_IFMT)) {
    fd.reset();
    return kErrorAccessDenied;
  }
  return kErrorSuccess;
}

}  // namespace platform::linux_impl
