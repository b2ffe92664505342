#pragma once

namespace platform::x11 {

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
