#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

#include "deadline.h"

namespace platform::x11 {

// While alive, bounds every read from a connected socket: once the deadline passes, the
// socket's receiving side is shut down, so a read that waits for a server that has
// stopped answering returns end of file and libxcb marks the connection failed. Writing
// is left open (a shut-down sending side would raise SIGPIPE). Destroy it before the
// socket is closed: the descriptor's number could be reused.
class ReadDeadline {
 public:
  ReadDeadline(int fd, Deadline deadline);
  ~ReadDeadline();
  ReadDeadline(const ReadDeadline&) = delete;
  ReadDeadline& operator=(const ReadDeadline&) = delete;

 private:
  void Watch(int fd, Deadline deadline);

  std::mutex mutex_;
  std::condition_variable disarmed_changed_;
  bool disarmed_ = false;
  std::thread watcher_;
};

}  // namespace platform::x11
