/*
 * Reads regular files whole into memory, up to a size the caller sets, and gives a reason in words
 * when it cannot. A host path is opened directly and may be a symbolic link. A path on the drive
 * is instead walked from its root folder one component at a time, matching names without regard to
 * ASCII case and refusing links below the root. Each step works relative to an already open
 * folder, and both routes end in the same check, open and bounded read.
 */
#include "exam_disk/file_read.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace exam_disk {
namespace {

// O_NONBLOCK keeps the open from hanging on a FIFO without a writer, should one take the file's
// place after the check; O_NOCTTY keeps a terminal from becoming the controlling one.
constexpr int kOpenFlags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

// Owns a file descriptor.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  // A move empties its source, so each descriptor has one owner and is closed once.
  Fd(Fd&& other) noexcept : fd_(other.release()) {}
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) {
      reset();
      fd_ = other.release();
    }
    return *this;
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { reset(); }
  int get() const { return fd_; }
  // Gives up ownership without closing; the caller must close what it gets.
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

std::string ErrnoText(int err) { return std::strerror(err); }

// Callers rule out regular files first; one passed here would be called "not a regular file".
std::string KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISLNK(mode)) return "a symbolic link";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  return "not a regular file";
}

std::string TooLarge(std::size_t max_size) {
  return "larger than " + std::to_string(max_size) + " bytes, not a login record";
}

// Reads an open regular file, at most max_size bytes; a file that grows past the cap
// while being read is refused too.
FileContent ReadOpenFile(int fd, std::size_t max_size) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    return ReadProblem{ErrnoText(errno)};
  }
  if (!S_ISREG(st.st_mode)) {
    return ReadProblem{KindOf(st.st_mode) + ", not read"};
  }
  if (static_cast<unsigned long long>(st.st_size) > max_size) {
    return ReadProblem{TooLarge(max_size)};
  }
  // The spare byte leaves room for the read that finds the end: a 100-byte file gets a 101-byte
  // buffer, the first read can fill 100 and the next returns 0.
  std::string bytes(static_cast<std::size_t>(st.st_size) + 1, '\0');
  std::size_t used = 0;
  while (true) {
    // A full buffer means the file has grown since fstat. It must be enlarged before reading,
    // since a read of zero bytes would look like end of file. Growth stops one byte past the cap:
    // with a cap of 100 and a reported size of 60, the buffer goes from 61 to 101 bytes, and
    // filling that proves the file too large.
    if (used == bytes.size()) {
      if (bytes.size() > max_size) {
        return ReadProblem{TooLarge(max_size)};
      }
      bytes.resize(std::min(bytes.size() * 2, max_size + 1));
    }
    const ssize_t n = ::read(fd, bytes.data() + used, bytes.size() - used);
    if (n < 0) {
      if (errno == EINTR) continue;
      return ReadProblem{ErrnoText(errno)};
    }
    if (n == 0) break;
    used += static_cast<std::size_t>(n);
  }
  if (used > max_size) {
    return ReadProblem{TooLarge(max_size)};
  }
  bytes.resize(used);
  return bytes;
}

// An inode number is unique only within its device, so both are compared.
bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Only A to Z are folded, whatever the locale; other bytes must be identical.
bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The name under which `name` exists in the folder dir_fd: the exact name, else the one
// entry matching ignoring ASCII case. Nothing when there is none, or more than one.
std::optional<std::string> MatchName(int dir_fd, std::string_view name) {
  const std::string exact(name);
  struct stat st {};
  if (::fstatat(dir_fd, exact.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return exact;
  // Only a missing name leads to the scan; another error, such as a denied search, ends the
  // lookup.
  if (errno != ENOENT) return std::nullopt;
  // The directory stream takes over its descriptor and closes it, so it gets a duplicate and
  // dir_fd stays open for the caller. Both share one read position, hence the rewind before
  // scanning.
  const int scan_fd = ::dup(dir_fd);
  if (scan_fd < 0) return std::nullopt;
  DIR* dir = ::fdopendir(scan_fd);
  if (dir == nullptr) {
    ::close(scan_fd);
    return std::nullopt;
  }
  ::rewinddir(dir);
  std::vector<std::string> matches;
  while (const dirent* entry = ::readdir(dir)) {
    if (EqualIgnoringAsciiCase(entry->d_name, name)) matches.emplace_back(entry->d_name);
  }
  ::closedir(dir);
  if (matches.size() != 1) return std::nullopt;
  return matches.front();
}

// Walks to the last component's folder; gives that folder and the last name as spelled
// on the disk.
struct Located {
  // Kept open so that name can be looked up in this very folder, even if the path to it changes
  // meanwhile.
  Fd folder;
  std::string name;
  std::filesystem::path host_path;
};

std::optional<Located> Locate(const std::filesystem::path& root,
                              std::span<const std::string_view> components) {
  Fd folder(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.get() < 0 || components.size() == 0) return std::nullopt;
  std::filesystem::path host_path = root;
  for (std::size_t i = 0; i < components.size(); ++i) {
    std::optional<std::string> name = MatchName(folder.get(), components[i]);
    if (!name) return std::nullopt;
    host_path /= *name;
    if (i + 1 == components.size())
      return Located{std::move(folder), std::move(*name), std::move(host_path)};
    // O_NOFOLLOW makes a link in the middle of the path fail, so the walk cannot be led off the
    // disk by one.
    Fd next(::openat(folder.get(), name->c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (next.get() < 0) return std::nullopt;
    folder = std::move(next);
  }
  return std::nullopt;
}

enum class Links { kFollow, kRefuse };

// Reads name (relative to folder) when it is a regular file. It looks before opening, since
// opening a device can have effects of its own (a tape rewinds), and checks that what it
// opened is what it looked at.
FileContent ReadIfRegular(int folder, const char* name, Links links, std::size_t max_size) {
  struct stat before {};
  // The link rule here must agree with the one in the open below, or the two could look at
  // different files.
  if (::fstatat(folder, name, &before, links == Links::kFollow ? 0 : AT_SYMLINK_NOFOLLOW) != 0) {
    return ReadProblem{ErrnoText(errno)};
  }
  if (!S_ISREG(before.st_mode)) {
    return ReadProblem{KindOf(before.st_mode) + ", not read"};
  }
  Fd fd(::openat(folder, name, kOpenFlags | (links == Links::kFollow ? 0 : O_NOFOLLOW)));
  if (fd.get() < 0) {
    return ReadProblem{ErrnoText(errno)};
  }
  struct stat after {};
  if (::fstat(fd.get(), &after) != 0 || !SameFile(before, after)) {
    return ReadProblem{"changed while being opened, not read"};
  }
  return ReadOpenFile(fd.get(), max_size);
}

}  // namespace

// A relative path is resolved from the current working directory.
FileContent ReadRegularFile(const std::string& path, std::size_t max_size) {
  return ReadIfRegular(AT_FDCWD, path.c_str(), Links::kFollow, max_size);
}

// Describes the entry without opening it. A symbolic link is reported as itself, so it is not
// regular and its size is 0.
std::optional<DriveEntry> FindDriveEntry(const std::filesystem::path& root,
                                         std::span<const std::string_view> components) {
  std::optional<Located> located = Locate(root, components);
  if (!located) return std::nullopt;
  struct stat st {};
  if (::fstatat(located->folder.get(), located->name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    return std::nullopt;
  }
  DriveEntry entry;
  entry.host_path = std::move(located->host_path);
  entry.regular = S_ISREG(st.st_mode);
  entry.size = entry.regular ? static_cast<std::size_t>(st.st_size) : 0;
  return entry;
}

// "not found" also covers a name with several case variants and no exact match, and a folder that
// cannot be opened.
FileContent ReadDriveFile(const std::filesystem::path& root,
                          std::span<const std::string_view> components, std::size_t max_size) {
  std::optional<Located> located = Locate(root, components);
  if (!located) {
    return ReadProblem{"not found"};
  }
  return ReadIfRegular(located->folder.get(), located->name.c_str(), Links::kRefuse, max_size);
}

}  // namespace exam_disk
