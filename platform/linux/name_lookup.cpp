/*
 * Resolves a name in an open folder in two passes: a direct lookup of the exact name, then, only
 * on ENOENT, a scan of the whole folder for the best match.
 */
#include "name_lookup.h"

#include <dirent.h>
#include <fcntl.h>

#include <cerrno>
#include <optional>

#include "platform/ascii_case.h"
#include "platform/eintr.h"
#include "platform/unique_fd.h"

namespace platform::linux_impl {

int LookUpEntry(int dir, const std::string& name, std::string& found, struct stat& st) {
  if (fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    found = name;
    return 0;
  }
  if (errno != ENOENT) return errno;

  UniqueFd listing(
      RetryOnEintr([&] { return openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); }));
  if (!listing.valid()) return errno;
  DIR* stream = fdopendir(listing.get());
  if (stream == nullptr) return errno;
  listing.release();  // the stream owns it now

  std::optional<std::string> best;
  // readdir returns null both at the end and on failure; only errno, cleared beforehand, tells
  // them apart.
  errno = 0;
  while (const dirent* entry = readdir(stream)) {
    const std::string_view entry_name(entry->d_name);
    if (entry_name == "." || entry_name == "..") continue;
    // For readme, with Readme and README present, README wins whatever the listing order, since E
    // sorts before e.
    if (EqualIgnoringAsciiCase(name, entry_name) && (!best || entry_name < *best)) {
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
