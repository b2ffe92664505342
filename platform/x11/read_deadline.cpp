#include "read_deadline.h"

#include <sys/socket.h>

namespace platform::x11 {

ReadDeadline::ReadDeadline(int fd, Deadline deadline)
    : watcher_([this, fd, deadline] { Watch(fd, deadline); }) {}

ReadDeadline::~ReadDeadline() {
  {
    const std::lock_guard lock(mutex_);
    disarmed_ = true;
  }
  disarmed_changed_.notify_one();
  watcher_.join();
}

void ReadDeadline::Watch(int fd, Deadline deadline) {
  std::unique_lock lock(mutex_);
  if (disarmed_changed_.wait_until(lock, deadline, [this] { return disarmed_; })) return;
  ::shutdown(fd, SHUT_RD);
}

}  // namespace platform::x11
