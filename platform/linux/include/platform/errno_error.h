#pragma once

#include "platform/win_error.h"

namespace platform {

// Where in a path the errno arose: ENOENT for the last component is "file not found",
// for a folder on the way "path not found".
enum class ErrnoSite { kEntry, kFolderOnTheWay, kFolderCreation };

// The Windows number for a failure Linux reported as errno.
[[nodiscard]] WinError WinErrorFromErrno(int err, ErrnoSite site = ErrnoSite::kEntry);

}  // namespace platform
