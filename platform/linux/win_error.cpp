/*
 * Translates errno values into Windows error codes, using the site of the failure where one errno
 * can mean two things; unlisted values become kErrorGenFailure.
 */
#include <cerrno>

#include "platform/errno_error.h"

namespace platform {

WinError WinErrorFromErrno(int err, ErrnoSite site) {
  switch (err) {
    case 0:
      return kErrorSuccess;
    case ENOENT:
      // ENOENT for the entry itself means a missing file; at the other sites it counts as a
      // missing path.
      return site == ErrnoSite::kEntry ? kErrorFileNotFound : kErrorPathNotFound;
    case ENOTDIR:
      return kErrorPathNotFound;
    case EMFILE:
    case ENFILE:
      return kErrorTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ELOOP:
      return kErrorAccessDenied;
    case EROFS:
      return kErrorWriteProtect;
    case EIO:
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
      return kErrorNotReady;
    case ENOSPC:
    case EDQUOT:
      return kErrorDiskFull;
    case EEXIST:
      return site == ErrnoSite::kFolderCreation ? kErrorAlreadyExists : kErrorGenFailure;
    default:
      return kErrorGenFailure;
  }
}

}  // namespace platform
