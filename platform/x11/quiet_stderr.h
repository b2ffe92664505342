#pragma once

#include "platform/unique_fd.h"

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
  linux_impl::UniqueFd saved_;     // descriptor 2 as it was, put back when this goes
  linux_impl::UniqueFd stand_in_;  // /dev/null as descriptor 2 where stderr was closed
};

}  // namespace platform::x11
