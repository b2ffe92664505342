#pragma once

#include <filesystem>

#include "platform/win_error.h"
#include "platform/unique_fd.h"

namespace platform::linux_impl {

// Opens drive A:'s folder for reading, once, and answers from that open descriptor
// whether a disk is there: where a mount is required, the folder opened must be the root
// of a mount (checked on the descriptor, never by its path again). No folder, or a bare
// mount point, gives kErrorNotReady; a disk this user may not read gives
// kErrorAccessDenied.
[[nodiscard]] WinError OpenDriveRoot(const std::filesystem::path& root, bool must_be_mount_point,
                                     UniqueFd& fd);

// Whether the open folder is the root of a mount: statx's STATX_ATTR_MOUNT_ROOT where the
// kernel reports it, else a device of its own or no parent above it. An errno on failure.
int IsMountRoot(int folder, bool& mount_root);

}  // namespace platform::linux_impl
