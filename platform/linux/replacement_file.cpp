/*
 * Replaces a file by way of a temporary one: Create opens a new dot-file beside the target, the
 * caller writes through WritePath, and Commit flushes it, renames it over the target and flushes
 * the folder. Temporary and target are both reached through one open folder descriptor, so the
 * rename stays inside that directory. Until it succeeds the old target is untouched, and Discard,
 * which the destructor also runs, deletes the temporary.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>
#include <utility>

#include "platform/errno_error.h"
#include "platform/host_files.h"

namespace platform {

ReplacementFile::~ReplacementFile() { Discard(); }

void ReplacementFile::Discard() {
  if (file_ >= 0) ::close(file_);
  // An empty name_ means there is no temporary to delete; Commit clears it after the rename so
  // that the new target survives this.
  if (folder_ >= 0 && !name_.empty()) (void)unlinkat(folder_, name_.c_str(), 0);
  if (folder_ >= 0) ::close(folder_);
  file_ = folder_ = -1;
  name_.clear();
}

WinError ReplacementFile::Create(const std::filesystem::path& target) {
  Discard();
  const std::filesystem::path folder =
      target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
  target_ = target.filename().string();
  if (target_.empty() || target_ == "." || target_ == "..") return kErrorInvalidName;
  folder_ = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder_ < 0) return WinErrorFromErrno(errno, ErrnoSite::kFolderOnTheWay);
  // A name nobody else uses: created exclusively, so another one is tried when taken.
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "%08x", static_cast<unsigned>(random()));
    std::string name = "." + target_ + "." + suffix + ".tmp";
    file_ =
        openat(folder_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (file_ >= 0) {
      name_ = std::move(name);
      return kErrorSuccess;
    }
    if (errno != EEXIST) {
      // Saved first, because the system calls in Discard can overwrite errno.
      const int err = errno;
      Discard();
      return WinErrorFromErrno(err);
    }
  }
  Discard();
  return kErrorGenFailure;
}

std::string ReplacementFile::WritePath() const { return "/proc/self/fd/" + std::to_string(file_); }

WinError ReplacementFile::Commit() {
  if (file_ < 0) return kErrorInvalidHandle;
  // file_ becomes -1 before close reports its result, so Discard cannot close the same descriptor
  // again.
  if (fsync(file_) != 0 || ::close(std::exchange(file_, -1)) != 0) {
    const int err = errno;
    Discard();
    return WinErrorFromErrno(err);
  }
  if (renameat(folder_, name_.c_str(), folder_, target_.c_str()) != 0) {
    const int err = errno;
    Discard();
    return WinErrorFromErrno(err);
  }
  name_.clear();  // it is the target now
  // Flushing the folder makes the rename itself durable; an error here is returned although the
  // target has already been replaced.
  const int synced = fsync(folder_);
  const int err = errno;
  Discard();
  return synced == 0 ? kErrorSuccess : WinErrorFromErrno(err);
}

}  // namespace platform
