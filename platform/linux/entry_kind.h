#pragma once

#include <sys/stat.h>

#include "platform/file_services.h"

namespace platform::linux_impl {

// The kind of entry lstat (or stat) data describes. A regular file with more than one
// link is kLinkedFile: another name, maybe outside drive A:, shares its content.
EntryKind KindOf(const struct stat& st);

// A regular file with one name only: the one kind of file the layer writes, replaces,
// re-attributes, deletes or reads.
inline bool IsPlainFile(const struct stat& st) { return KindOf(st) == EntryKind::kFile; }

}  // namespace platform::linux_impl
