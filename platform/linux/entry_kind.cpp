/*
 * Maps stat data to an entry kind by file type, using the link count for regular files only.
 */
#include "entry_kind.h"

namespace platform::linux_impl {

EntryKind KindOf(const struct stat& st) {
  if (S_ISREG(st.st_mode)) return st.st_nlink > 1 ? EntryKind::kLinkedFile : EntryKind::kFile;
  if (S_ISDIR(st.st_mode)) return EntryKind::kFolder;
  if (S_ISLNK(st.st_mode)) return EntryKind::kSymbolicLink;
  if (S_ISFIFO(st.st_mode)) return EntryKind::kFifo;
  if (S_ISSOCK(st.st_mode)) return EntryKind::kSocket;
  // What no test above matched ends here.
  return EntryKind::kDevice;
}

}  // namespace platform::linux_impl
