/*
 * Replaces a file by filling a temporary one beside it and renaming that over the target. Create
 * opens the folder and makes the temporary file, the caller writes it, and Commit syncs it,
 * renames it and syncs the folder. Until the rename, Discard removes the temporary file; a
 * non-empty name_ marks one to remove.
 */
#include "platform/replacement_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>
#include <utility>

#include "platform/eintr.h"
#include "platform/errno_error.h"

namespace platform {

using linux_impl::RetryOnEintr;
using linux_impl::UniqueFd;

ReplacementFile::~ReplacementFile() { Discard(); }

void ReplacementFile::Discard() {
  file_.reset();
  if (folder_.valid() && !name_.empty()) (void)unlinkat(folder_.get(), name_.c_str(), 0);
  folder_.reset();
  name_.clear();
}

WinError ReplacementFile::Create(const std::filesystem::path& target) {
  Discard();
  const std::filesystem::path folder =
      target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
  target_ = target.filename().string();
  if (target_.empty() || target_ == "." || target_ == "..") return kErrorInvalidName;
  folder_ = UniqueFd(
      RetryOnEintr([&] { return open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }));
  if (!folder_.valid()) return WinErrorFromErrno(errno, ErrnoSite::kFolderOnTheWay);
  // A name nobody else uses: created exclusively, so another one is tried when taken.
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[16];
    // For a target a.txt and the random value 0x1f the name is .a.txt.0000001f.tmp.
    std::snprintf(suffix, sizeof suffix, "%08x", static_cast<unsigned>(random()));
    std::string name = "." + target_ + "." + suffix + ".tmp";
    file_ = UniqueFd(RetryOnEintr([&] {
      return openat(folder_.get(), name.c_str(),
                    O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    }));
    if (file_.valid()) {
      name_ = std::move(name);
      return kErrorSuccess;
    }
    if (errno != EEXIST) {
      const int err = errno;
      Discard();
      return WinErrorFromErrno(err);
    }
  }
  Discard();
  return kErrorGenFailure;
}

// The path names the open descriptor, so it works only in this process, between a successful
// Create and Commit.
std::string ReplacementFile::WritePath() const {
  return "/proc/self/fd/" + std::to_string(file_.get());
}

WinError ReplacementFile::Commit() {
  if (!file_.valid()) return kErrorInvalidHandle;
  // The file is closed by hand: a failed close can be the write failing.
  if (RetryOnEintr([&] { return fsync(file_.get()); }) != 0 || ::close(file_.release()) != 0) {
    const int err = errno;
    Discard();
    return WinErrorFromErrno(err);
  }
  // Both names are relative to one folder descriptor, so the rename stays within a file system and
  // replaces the target in one step.
  if (renameat(folder_.get(), name_.c_str(), folder_.get(), target_.c_str()) != 0) {
    const int err = errno;
    Discard();
    return WinErrorFromErrno(err);
  }
  name_.clear();  // it is the target now
  // The target is already replaced here; this sync makes the new entry last through a crash, and
  // its failure is reported without undoing the rename.
  const int synced = RetryOnEintr([&] { return fsync(folder_.get()); });
  const int err = errno;
  Discard();
  return synced == 0 ? kErrorSuccess : WinErrorFromErrno(err);
}

}  // namespace platform
