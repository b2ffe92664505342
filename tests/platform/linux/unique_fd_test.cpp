#include "platform/unique_fd.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

using platform::linux_impl::UniqueFd;

// A failure's errno outlives the descriptors that go before it is read, even when
// closing one of them fails (here: a number no descriptor has, EBADF).
TEST(UniqueFd, ClosingKeepsErrno) {
  constexpr int kNoDescriptor = 1 << 20;
  {
    UniqueFd gone(kNoDescriptor);
    errno = ENOSPC;
    gone.reset();
    EXPECT_EQ(errno, ENOSPC);
    gone = UniqueFd(kNoDescriptor);
    errno = EROFS;
  }
  EXPECT_EQ(errno, EROFS);
}

}  // namespace
