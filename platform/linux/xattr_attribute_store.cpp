#include <sys/stat.h>
#include <sys/xattr.h>

#include <cerrno>
#include <vector>

#include "platform/dos_attributes.h"
#include "platform/errno_error.h"
#include "platform/file_services.h"

namespace platform {
namespace {

bool NoXattrSupport(int err) { return err == ENOTSUP || err == EOPNOTSUPP; }

// The stored bits, or nullopt when the file has none (or none this layer can read).
WinError ReadStored(int fd, std::optional<std::uint32_t>& stored) {
  stored.reset();
  std::vector<unsigned char> value(64);
  while (true) {
    const ssize_t n = fgetxattr(fd, kDosAttribXattr, value.data(), value.size());
    if (n >= 0) {
      value.resize(static_cast<std::size_t>(n));
      stored = ParseDosAttrib(value);
      return kErrorSuccess;
    }
    if (errno == ENODATA || NoXattrSupport(errno)) return kErrorSuccess;
    if (errno != ERANGE) return WinErrorFromErrno(errno);
    const ssize_t size = fgetxattr(fd, kDosAttribXattr, nullptr, 0);
    if (size < 0) return WinErrorFromErrno(errno);
    // The extra byte keeps the buffer from being empty, since with size zero fgetxattr only
    // reports a length. The loop reads again because the value may have changed since it was
    // measured.
    value.resize(static_cast<std::size_t>(size) + 1);
  }
}

}  // namespace

WinError XattrAttributeStore::Get(int fd, std::uint32_t& attributes) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return WinErrorFromErrno(errno);
  std::optional<std::uint32_t> stored;
  if (const WinError e = ReadStored(fd, stored); e != kErrorSuccess) return e;
  const bool is_dir = S_ISDIR(st.st_mode);
  // With nothing stored, a directory starts from no bits and anything else from archive.
  std::uint32_t bits = stored ? (*stored & kAttrSettable) : (is_dir ? 0 : kAttrArchive);
  if (is_dir) bits |= kAttrDirectory;
  // A regular file with mode 0444 reads as read-only even when the stored bits do not say so.
  if (S_ISREG(st.st_mode) && (st.st_mode & S_IWUSR) == 0) bits |= kAttrReadOnly;
  attributes = bits;
  return kErrorSuccess;
}

WinError XattrAttributeStore::Set(int fd, std::uint32_t attributes) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return WinErrorFromErrno(errno);
  const bool is_dir = S_ISDIR(st.st_mode);
  const std::uint32_t bits = (attributes & kAttrSettable) | (is_dir ? kAttrDirectory : 0);
  const std::string value = FormatDosAttrib(bits);
  const mode_t mode = st.st_mode & 07777;
  mode_t wanted = mode;
  if (S_ISREG(st.st_mode)) {
    wanted = (bits & kAttrReadOnly) != 0 ? (mode & ~mode_t{0222}) : (mode | mode_t{S_IWUSR});
  }
  // A user extended attribute takes the right to write the file, which only root has on
  // a read-only one: the owner makes it writable before the bits change, and read-only
  // after.
  const bool writable_first = (wanted & S_IWUSR) != 0 && (mode & S_IWUSR) == 0;
  if (writable_first && fchmod(fd, wanted) != 0) return WinErrorFromErrno(errno);
  if (fsetxattr(fd, kDosAttribXattr, value.data(), value.size(), 0) != 0) {
    const int err = errno;
    // Nothing changes when the bits cannot be stored.
    if (writable_first) (void)fchmod(fd, mode);
    return NoXattrSupport(err) ? kErrorNotSupported : WinErrorFromErrno(err);
  }
  if (!writable_first && wanted != mode && fchmod(fd, wanted) != 0) {
    return WinErrorFromErrno(errno);
  }
  return kErrorSuccess;
}

}  // namespace platform
