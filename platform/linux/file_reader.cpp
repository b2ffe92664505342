#include "file_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "entry_kind.h"
#include "open_entry.h"
#include "platform/eintr.h"
#include "platform/errno_error.h"
#include "platform/unique_fd.h"

namespace platform::linux_impl {
namespace {

bool MayRead(const struct stat& st, Opening opening) {
  const EntryKind kind = KindOf(st);
  return kind == EntryKind::kFile ||
         (opening == Opening::kHostPath && kind == EntryKind::kLinkedFile);
}

}  // namespace

WinError ReadRegularFile(int dir, const char* name, Opening opening, std::size_t max_size,
                         std::string& bytes) {
  bytes.clear();
  const bool follow = opening == Opening::kHostPath;
  struct stat before {};
  if (fstatat(dir, name, &before, follow ? 0 : AT_SYMLINK_NOFOLLOW) != 0) {
    return WinErrorFromErrno(errno);
  }
  if (!MayRead(before, opening)) return kErrorAccessDenied;
  if (static_cast<unsigned long long>(before.st_size) > max_size) return kErrorFileTooLarge;

  UniqueFd fd;
  struct stat opened {};
  // O_NONBLOCK keeps a FIFO swapped in after the lookup from blocking the open, and O_NOCTTY keeps
  // a terminal from becoming the controlling one.
  if (const WinError e =
          OpenLookedUp(dir, name, before,
                       O_RDONLY | O_NONBLOCK | O_NOCTTY | (follow ? 0 : O_NOFOLLOW), fd, opened);
      e != kErrorSuccess) {
    return e;
  }
  // OpenLookedUp compares inode and type but not the link count, so a second name added since the
  // lookup shows up here.
  if (!MayRead(opened, opening)) return kErrorAccessDenied;

  // One byte beyond the cap tells a file that grew past it.
  std::string content(std::min<std::size_t>(static_cast<std::size_t>(opened.st_size), max_size) + 1,
                      '\0');
  std::size_t used = 0;
  while (true) {
    // With max_size 100 and 10 bytes at opening, a growing file takes the buffer through 11, 22,
    // 44, 88 and 101; filling 101 proves it too large.
    if (used == content.size()) {
      if (content.size() > max_size) return kErrorFileTooLarge;
      content.resize(std::min(content.size() * 2, max_size + 1));
    }
    const ssize_t n = RetryOnEintr(
        [&] { return ::read(fd.get(), content.data() + used, content.size() - used); });
    if (n < 0) return WinErrorFromErrno(errno);
    if (n == 0) break;
    used += static_cast<std::size_t>(n);
  }
  if (used > max_size) return kErrorFileTooLarge;
  content.resize(used);
  bytes = std::move(content);
  return kErrorSuccess;
}

}  // namespace platform::linux_impl
