/*
 * Looks up entries by path and keeps nothing between calls, so each answer reflects the disk at
 * that moment. Attributes and contents come back empty-handed on any failure, which leaves a
 * missing entry and an unreadable one looking alike; the absence check is what tells them apart.
 */
#include "fat_view.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/msdos_fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/unique_fd.h"

namespace vfat_probe {

using Fd = platform::linux_impl::UniqueFd;

std::optional<std::uint32_t> FatAttributes(const std::filesystem::path& path) {
  // O_NOFOLLOW makes the open fail on a symbolic link instead of describing its target.
  const Fd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  std::uint32_t attributes = 0;
  if (fd.get() < 0 || ::ioctl(fd.get(), FAT_IOCTL_GET_ATTRIBUTES, &attributes) != 0) {
    return std::nullopt;
  }
  return attributes;
}

std::optional<std::string> FileBytes(const std::filesystem::path& path) {
  const Fd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (fd.get() < 0) return std::nullopt;
  std::string bytes;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    // An error midway drops the bytes already read, so a partial content is never returned. An
    // empty file gives an empty string.
    if (n < 0) return std::nullopt;
    if (n == 0) return bytes;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
}

bool Absent(const std::filesystem::path& path) {
  struct stat st {};
  // Other errors, such as a denied search of the folder, do not count as absence.
  return ::lstat(path.c_str(), &st) != 0 && errno == ENOENT;
}

std::vector<std::string> EntryNames(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(folder.c_str());
  // A folder that cannot be opened gives the same empty list as an empty one.
  if (dir == nullptr) return names;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(dir);
  return names;
}

}  // namespace vfat_probe
