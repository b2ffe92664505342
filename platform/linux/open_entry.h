#pragma once

#include <sys/stat.h>

#include "platform/unique_fd.h"
#include "platform/win_error.h"

namespace platform::linux_impl {

// Opens `name` in the open folder `dir` with `flags` (O_CLOEXEC is added; the caller says
// whether links are followed) and checks that what it opened is the entry a lookup
// described as `looked_up`: the same inode on the same device. Another entry swapped in
// between gives kErrorAccessDenied, as does one that changed kind. On success `opened`
// holds what fstat reports of the open file, for the caller's further checks (its link
// count, its type).
[[nodiscard]] WinError OpenLookedUp(int dir, const char* name, const struct stat& looked_up,
                                    int flags, UniqueFd& fd, struct stat& opened);

}  // namespace platform::linux_impl
