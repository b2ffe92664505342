#pragma once

#include "deadline.h"
#include "display_name.h"

namespace platform::x11 {

// A stream socket connected to the display NAME names, tried the ways TransportsOf
// gives, or -1. Name resolution and each connect give up at the deadline. The caller
// owns the descriptor (close-on-exec).
int ConnectDisplaySocket(const DisplayName& name, Deadline deadline);

}  // namespace platform::x11
