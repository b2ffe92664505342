#pragma once

#include "deadline.h"
#include "display_name.h"
#include "platform/unique_fd.h"

namespace platform::x11 {

// A stream socket connected to the display NAME names, tried the ways TransportsOf
// gives, or none. Name resolution and each connect give up at the deadline. Close-on-exec.
linux_impl::UniqueFd ConnectDisplaySocket(const DisplayName& name, Deadline deadline);

}  // namespace platform::x11
