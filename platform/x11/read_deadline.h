#pragma once

#include <signal.h>
#include <time.h>

#include "deadline.h"

namespace platform::x11 {

// While alive, bounds every read from a connected socket: once the deadline passes, the
// socket's receiving side is shut down, so a read that waits for a server that has
// stopped answering returns end of file and libxcb marks the connection failed. Writing
// is left open (a shut-down sending side would raise SIGPIPE). Destroy it before the
// socket is closed: the descriptor's number could be reused.
//
// The deadline is a one-shot timer whose signal (SIGALRM) shuts the socket down from its
// handler; a watcher thread would cost more than the whole lookup on an idle machine,
// where waking a second processor is slow. The previous SIGALRM action is restored
// afterwards, and a signal that fired meanwhile is taken in first, never left pending.
// For the single-threaded start-up, before the application object exists.
class ReadDeadline {
 public:
  ReadDeadline(int fd, Deadline deadline);
  ~ReadDeadline();
  ReadDeadline(const ReadDeadline&) = delete;
  ReadDeadline& operator=(const ReadDeadline&) = delete;

 private:
  timer_t timer_{};
  bool timer_made_ = false;
  bool handler_set_ = false;
  struct sigaction previous_ {};
};

}  // namespace platform::x11
