#pragma once

#include <cerrno>

namespace platform::linux_impl {

// Repeats a system call that a signal interrupted before it did anything (-1 with EINTR),
// as every call here that may block can be: an open on a network or FUSE file system, a
// read, a write or an fsync that waits for the device. Not for close, which Linux has
// already done when it reports EINTR.
template <typename Call>
auto RetryOnEintr(Call call) {
  while (true) {
    const auto result = call();
    if (result != -1 || errno != EINTR) return result;
  }
}

}  // namespace platform::linux_impl
