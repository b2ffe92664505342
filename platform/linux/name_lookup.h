#pragma once

#include <sys/stat.h>

#include <string>

namespace platform::linux_impl {

// Finds the entry a Windows lookup of name finds in the open folder dir: the entry of
// exactly that name, else the one whose name matches ignoring ASCII case (when several
// do, as a case-sensitive folder allows, the first in byte order). Never follows a link.
// Returns 0 with the entry's actual name and its lstat data, or an errno (ENOENT: none).
int LookUpEntry(int dir, const std::string& name, std::string& found, struct stat& st);

}  // namespace platform::linux_impl
