#include "name_lookup.h"

#include <dirent.h>
#include <fcntl.h>

#include <cerrno>
#include <optional>

#include "unique_fd.h"

namespace platform::linux_impl {
namespace {

char FoldAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Names are UTF-8, whose multi-byte sequences never contain ASCII bytes, so folding
// byte by byte only ever touches ASCII letters.
bool EqualIgnoringAsciiCase(const std::string& a, const char* b) {
  std::size_t i = 0;
  for (; i < a.size(); ++i) {
    if (b[i] == '\0' || FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  }
  return b[i] == '\0';
}

}  // namespace

int LookUpEntry(int dir, const std::string& name, std::string& found, struct stat& st) {
  if (fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    found = name;
    return 0;
  }
  if (errno != ENOENT) return errno;

  UniqueFd listing(openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!listing.valid()) return errno;
  DIR* stream = fdopendir(listing.get());
  if (stream == nullptr) return errno;
  listing.release();  // the stream owns it now

  std::optional<std::string> best;
  errno = 0;
  while (const dirent* entry = readdir(stream)) {
    const std::string_view entry_name(entry->d_name);
    if (entry_name == "." || entry_name == "..") continue;
    if (EqualIgnoringAsciiCase(name, entry->d_name) && (!best || entry_name < *best)) {
      best = std::string(entry_name);
    }
  }
  const int read_error = errno;
  closedir(stream);
  if (read_error != 0) return read_error;
  if (!best) return ENOENT;
  if (fstatat(dir, best->c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno;
  found = std::move(*best);
  return 0;
}

}  // namespace platform::linux_impl
