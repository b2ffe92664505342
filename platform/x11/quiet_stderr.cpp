/*
 * Swaps descriptor 2 for /dev/null on construction and puts the saved duplicate back on
 * destruction.
 */
#include "quiet_stderr.h"

#include <fcntl.h>
#include <unistd.h>

namespace platform::x11 {

QuietStderr::QuietStderr() {
  const int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null_fd < 0) return;
  if (null_fd == STDERR_FILENO) {  // stderr was closed: leave it so afterwards
    stderr_was_closed_ = true;
    return;
  }
  saved_ = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
  // If the redirect fails, saved_ returns to -1 so the destructor restores nothing.
  if (saved_ >= 0 && dup2(null_fd, STDERR_FILENO) < 0) {
    close(saved_);
    saved_ = -1;
  }
  close(null_fd);
}

QuietStderr::~QuietStderr() {
  if (stderr_was_closed_) close(STDERR_FILENO);
  if (saved_ < 0) return;
  dup2(saved_, STDERR_FILENO);
  close(saved_);
}

}  // namespace platform::x11
