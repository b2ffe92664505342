/*
 * Keeps collected records as files in one host folder, reached through a descriptor that stays on
 * the same folder even if its path is renamed. A record is written to a temporary file, flushed,
 * closed and then renamed to its final name, so that name does not appear with half its content.
 * An existing record is not replaced. The writability check uses the same steps up to the flush
 * and then removes its file. Failures are turned from errno into platform error numbers.
 */
#include "exam_disk/probes/collection_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <random>

#include "disk/exam_disk.h"
#include "exam_disk/rules/collection.h"
#include "platform/eintr.h"
#include "platform/errno_error.h"
#include "platform/host_files.h"

namespace exam_disk {
namespace {

using platform::WinError;
using platform::linux_impl::RetryOnEintr;
using platform::linux_impl::UniqueFd;

// Reads the errno of the call just made, so it must run before anything else that may change
// errno.
WinError Errno(platform::ErrnoSite site = platform::ErrnoSite::kEntry) {
  return platform::WinErrorFromErrno(errno, site);
}

// A hidden temporary beside `name`, created exclusively; its name is set on success.
UniqueFd CreateTemporary(int folder, const std::string& name, std::string& temporary) {
  std::random_device random;
  // A name that is taken leads to another random suffix, up to 100 times; other failures return at
  // once with openat's errno. For the name exam-disk-check and the random value 42, the file is
  // .exam-disk-check.0000002a.tmp.
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "%08x", static_cast<unsigned>(random()));
    std::string candidate = "." + name + "." + suffix + ".tmp";
    UniqueFd fd(openat(folder, candidate.c_str(),
                       O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (fd.valid()) {
      temporary = std::move(candidate);
      return fd;
    }
    if (errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return UniqueFd();
}

WinError WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = RetryOnEintr([&] { return write(fd, bytes.data(), bytes.size()); });
    if (written < 0) return Errno();
    // A write that makes no progress ends the loop with an error, as it could otherwise repeat for
    // ever.
    if (written == 0) return platform::kErrorShortWrite;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return platform::kErrorSuccess;
}

// Renames `from` to `to` in the folder only while `to` is free. File systems without the
// kernel's no-replace rename get a hard link and the removal of `from` instead.
int RenameNoReplace(int folder, const std::string& from, const std::string& to) {
  if (renameat2(folder, from.c_str(), folder, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  // EINVAL is how a file system refuses the flag; other errors, EEXIST among them, go to the
  // caller.
  if (errno != EINVAL) return -1;
  // linkat also fails with EEXIST when the new name is taken, so the fallback keeps the promise
  // not to replace. Once the link stands the record has its name, and a failed removal of the old
  // one does not count.
  if (linkat(folder, from.c_str(), folder, to.c_str(), 0) != 0) return -1;
  (void)unlinkat(folder, from.c_str(), 0);
  return 0;
}

}  // namespace

disk::Result<CollectionFolder, WinError> CollectionFolder::Open(const std::filesystem::path& path,
                                                                bool create) {
  const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
  UniqueFd fd(open(path.c_str(), flags));
  if (!fd.valid() && errno == ENOENT && create) {
    const std::filesystem::path parent =
        path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    UniqueFd parent_fd(open(parent.c_str(), flags));
    if (!parent_fd.valid()) return Errno(platform::ErrnoSite::kFolderOnTheWay);
    const std::string name = path.filename().string();
    // EEXIST is accepted because another process may have created the folder since the first open.
    if (mkdirat(parent_fd.get(), name.c_str(), 0777) != 0 && errno != EEXIST) {
      return Errno(platform::ErrnoSite::kFolderCreation);
    }
    // Flushing the parent makes the new folder's name last through a crash, before any record is
    // put into it.
    if (fsync(parent_fd.get()) != 0) return Errno();
    // The folder is opened relative to the parent just flushed, and a symbolic link under its name
    // is refused here, although the first open follows one.
    fd = UniqueFd(openat(parent_fd.get(), name.c_str(), flags | O_NOFOLLOW));
  }
  if (!fd.valid()) return Errno(platform::ErrnoSite::kFolderOnTheWay);
  return CollectionFolder(std::move(fd), path);
}

WinError CollectionFolder::CheckWritable() const {
  std::string temporary;
  UniqueFd file = CreateTemporary(fd_.get(), "exam-disk-check", temporary);
  if (!file.valid()) return Errno();
  const WinError written = WriteAll(file.get(), "check");
  const bool synced = written == platform::kErrorSuccess && fsync(file.get()) == 0;
  // The result is settled before the file is removed, because unlinkat could overwrite the errno
  // of fsync.
  const WinError error = written != platform::kErrorSuccess ? written
                         : synced                           ? platform::kErrorSuccess
                                                            : Errno();
  (void)unlinkat(fd_.get(), temporary.c_str(), 0);
  return error;
}

WinError CollectionFolder::RecordNames(std::vector<std::string>& names) const {
  names.clear();
  // Opening "." gives the listing a read position of its own; a duplicate of fd_ would share one,
  // and a second listing would start where the first ended.
  UniqueFd listing(openat(fd_.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!listing.valid()) return Errno();
  DIR* dir = fdopendir(listing.get());
  if (dir == nullptr) return Errno();
  (void)listing.release();
  errno = 0;
  while (const dirent* entry = readdir(dir)) {
    if (!IsCollectedRecordName(entry->d_name)) continue;
    bool regular = entry->d_type == DT_REG;
    // Some file systems do not report the type, and for a link it says nothing of the target.
    // fstatat follows links here, so a link to a regular file counts as a record.
    if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
      struct stat st {};
      regular = fstatat(fd_.get(), entry->d_name, &st, 0) == 0 && S_ISREG(st.st_mode);
    }
    if (regular) names.emplace_back(entry->d_name);
  }
  const int err = errno;
  closedir(dir);
  if (err != 0) return platform::WinErrorFromErrno(err);
  // readdir gives names in no useful order; sorting makes the list the same on each call.
  std::sort(names.begin(), names.end());
  return platform::kErrorSuccess;
}

WinError CollectionFolder::Read(const std::string& name, std::string& bytes) const {
  return platform::ReadHostFileAt(fd_.get(), name, disk::kMaxRecordFileSize, bytes);
}

WinError CollectionFolder::Add(const std::string& name, std::string_view bytes) const {
  std::string temporary;
  UniqueFd file = CreateTemporary(fd_.get(), name, temporary);
  if (!file.valid()) return Errno();
  WinError error = WriteAll(file.get(), bytes);
  if (error == platform::kErrorSuccess && fsync(file.get()) != 0) error = Errno();
  // close can still report a write error, so it is checked before the rename. release() gives up
  // ownership first, which keeps the reset below from closing the descriptor twice.
  if (error == platform::kErrorSuccess && ::close(file.release()) != 0) error = Errno();
  if (error == platform::kErrorSuccess && RenameNoReplace(fd_.get(), temporary, name) != 0) {
    // A taken name gets its own error number, so callers can tell a record that is already there
    // from a failed write.
    error = errno == EEXIST ? platform::kErrorAlreadyExists : Errno();
  }
  if (error != platform::kErrorSuccess) {
    file.reset();
    (void)unlinkat(fd_.get(), temporary.c_str(), 0);
    return error;
  }
  // The rename lasts through a crash only once the folder itself is flushed. If this step fails,
  // the error is returned but the record keeps its new name.
  return Flush();
}

WinError CollectionFolder::Flush() const {
  return fsync(fd_.get()) == 0 ? platform::kErrorSuccess : Errno();
}

}  // namespace exam_disk
