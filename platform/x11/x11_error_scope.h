#pragma once

#include <X11/Xlib.h>

namespace platform::x11 {

// While alive, Xlib's process-wide handlers stay silent: protocol errors (a window that
// vanished between listing and asking) make the request fail instead of printing and
// exiting, and a lost connection is not reported on stderr. The handlers in place
// before are restored on destruction, so nothing of this outlives the calls it guards.
class X11ErrorScope {
 public:
  X11ErrorScope();
  ~X11ErrorScope();
  X11ErrorScope(const X11ErrorScope&) = delete;
  X11ErrorScope& operator=(const X11ErrorScope&) = delete;

 private:
  XErrorHandler previous_error_handler_;
  XIOErrorHandler previous_io_error_handler_;
};

// While alive, file descriptor 2 points at /dev/null. libxcb writes a server's refusal
// (for instance "Authorization required") straight to it while connecting.
class QuietStderr {
 public:
  QuietStderr();
  ~QuietStderr();
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int saved_ = -1;
  bool stderr_was_closed_ = false;
};

}  // namespace platform::x11
