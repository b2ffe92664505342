/*
 * Keeps a duplicate of descriptor 2 while /dev/null takes its place, then copies it back.
 */
#include "quiet_stderr.h"

#include <fcntl.h>
#include <unistd.h>

#include <utility>

namespace platform::x11 {

using linux_impl::UniqueFd;

QuietStderr::QuietStderr() {
  UniqueFd null_fd(open("/dev/null", O_WRONLY | O_CLOEXEC));
  if (!null_fd.valid()) return;
  if (null_fd.get() == STDERR_FILENO) {  // stderr was closed: it is closed again afterwards
    stand_in_ = std::move(null_fd);
    return;
  }
  saved_ = UniqueFd(fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0));
  // When dup2 fails descriptor 2 is unchanged, so dropping the copy leaves the destructor nothing
  // to restore.
  if (saved_.valid() && dup2(null_fd.get(), STDERR_FILENO) < 0) saved_.reset();
}

QuietStderr::~QuietStderr() {
  if (saved_.valid()) dup2(saved_.get(), STDERR_FILENO);
}

}  // namespace platform::x11
