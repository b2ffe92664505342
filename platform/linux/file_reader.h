#pragma once

#include <cstddef>
#include <string>

#include "platform/win_error.h"

namespace platform::linux_impl {

// How the one file reader opens a name: on drive A: a link, or a file with more links, is
// refused like any entry that is not a plain file; a path named on the command line may
// be a symbolic link to a file, and a file there may have other names.
enum class Opening { kOnDrive, kHostPath };

// Reads the whole regular file `name` in the open folder `dir` (AT_FDCWD: the working
// folder), at most max_size bytes. It looks before it opens, since opening a device or
// FIFO can act on it or block, and checks that what it opened is what it looked at.
// Larger files, and files that grow past max_size while being read, give
// kErrorFileTooLarge; what is not a regular file gives kErrorAccessDenied.
[[nodiscard]] WinError ReadRegularFile(int dir, const char* name, Opening opening,
                                       std::size_t max_size, std::string& bytes);

}  // namespace platform::linux_impl
