#include "platform/linux_file_services.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "drive_path.h"
#include "entry_kind.h"
#include "file_reader.h"
#include "name_lookup.h"
#include "open_entry.h"
#include "platform/dos_attributes.h"
#include "platform/drive_survey.h"
#include "platform/eintr.h"
#include "platform/errno_error.h"
#include "platform/unique_fd.h"

namespace platform {
namespace {

using linux_impl::IsPlainFile;
using linux_impl::KindOf;
using linux_impl::LookUpEntry;
using linux_impl::OpenLookedUp;
using linux_impl::RetryOnEintr;
using linux_impl::SplitDrivePath;
using linux_impl::UniqueFd;

// Opens an entry for reading its attributes only: never through a link, and without
// blocking on a FIFO that was swapped in after the lookup.
constexpr int kProbeFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK;
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW;

// Where a path leads: the open folder that holds its last name, and that entry if present.
// The folder is the drive's hold's, valid while it lasts.
struct Location {
  int folder = -1;
  std::string folder_key;   // the names that lead to it, as the disk spells them
  std::string folder_path;  // the folder on the host, its names as the disk spells them
  bool is_root = false;
  bool exists = false;
  std::string name;  // the entry's name on the host, or the new name as spelled
  struct stat st {};
};

// An entry nothing is written, re-attributed or read through, though it exists: a link,
// a file with more links, a FIFO, socket or device.
bool IsLinkOrSpecial(const struct stat& st) { return !IsPlainFile(st) && !S_ISDIR(st.st_mode); }

// The bits of an entry without asking the store: what a file system without DOS
// attributes shows.
std::uint32_t AttributesFromStat(const struct stat& st) {
  if (S_ISDIR(st.st_mode)) return kAttrDirectory;
  std::uint32_t bits = kAttrArchive;
  if (S_ISREG(st.st_mode) && (st.st_mode & S_IWUSR) == 0) bits |= kAttrReadOnly;
  return bits;
}

WinError Fsync(int fd) {
  if (RetryOnEintr([&] { return fsync(fd); }) != 0) return WinErrorFromErrno(errno);
  return kErrorSuccess;
}

class LinuxFileServices final : public FileServices {
 public:
  LinuxFileServices(DriveA drive, AttributeBackend backend)
      : drive_(std::move(drive)), backend_(backend) {}

  ~LinuxFileServices() override {
    for (auto& [handle, file] : handles_) ::close(file.fd);
  }

  WinError HoldDrive() override {
    if (hold_depth_ > 0) {
      ++hold_depth_;
      return kErrorSuccess;
    }
    // Which folder is the disk is decided anew for each hold, and kept while it lasts.
    DriveSurvey survey = SurveyDriveA(drive_);
    if (survey.error != kErrorSuccess) return survey.error;
    held_root_ = std::move(survey.root);
    held_folder_ = survey.folder.string();
    hold_depth_ = 1;
    return kErrorSuccess;
  }

  void ReleaseDrive() override {
    if (hold_depth_ == 0 || --hold_depth_ > 0) return;
    folders_.clear();
    held_root_.reset();
    held_folder_.clear();
  }

  WinError GetFileAttributes(std::string_view path, std::uint32_t& attributes) override {
    const DriveHold hold(*this);
    Location at;
    if (const WinError e = Locate(hold, path, at); e != kErrorSuccess) return e;
    if (!at.exists) return kErrorFileNotFound;
    return ReadAttributes(at, attributes);
  }

  WinError FindFile(std::string_view path, std::uint32_t& attributes) override {
    const DriveHold hold(*this);
    Location at;
    if (const WinError e = Locate(hold, path, at); e != kErrorSuccess) return e;
    // The root has no directory entry of its own, so a search for it finds nothing.
    if (at.is_root || !at.exists) return kErrorFileNotFound;
    return ReadAttributes(at, attributes);
  }

  WinError CreateDirectory(std::string_view path) override {
    const DriveHold hold(*this);
    Location at;
    if (const WinError e = Locate(hold, path, at); e != kErrorSuccess) return e;
    if (at.is_root || at.exists) return kErrorAlreadyExists;
    if (RetryOnEintr([&] { return mkdirat(at.folder, at.name.c_str(), 0777); }) != 0) {
      return WinErrorFromErrno(errno, ErrnoSite::kFolderCreation);
    }
    return kErrorSuccess;
  }

  WinError CreateFile(std::string_view path, FileAccess access, Disposition disposition,
                      FileHandle& handle) override {
    handle = kInvalidFileHandle;
    const DriveHold hold(*this);
    const int access_flags = access == FileAccess::kReadWrite ? O_RDWR : O_WRONLY;
    const bool create_new = disposition == Disposition::kCreateNew;
    // A second round only when another process created the name between lookup and create.
    for (int round = 0; round < 2; ++round) {
      Location at;
      if (const WinError e = Locate(hold, path, at); e != kErrorSuccess) return e;
      if (at.is_root) return kErrorAccessDenied;
      if (at.exists) return create_new ? kErrorFileExists : Replace(at, access_flags, handle);
      // O_EXCL: of all the processes that create the name, one gets it.
      UniqueFd fd(RetryOnEintr([&] {
        return openat(at.folder, at.name.c_str(),
                      access_flags | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
      }));
      if (fd.valid()) return Register(std::move(fd), handle);
      if (errno != EEXIST) return WinErrorFromErrno(errno);
      if (create_new) return kErrorFileExists;
    }
    return kErrorAccessDenied;
  }

  WinError WriteFile(FileHandle handle, std::span<const std::byte> data,
                     std::size_t& written) override {
    written = 0;
    const auto it = handles_.find(handle);
    if (it == handles_.end()) return kErrorInvalidHandle;
    // One write: what it stores is what it reports, never a loop for the rest.
    const ssize_t n =
        RetryOnEintr([&] { return ::write(it->second.fd, data.data(), data.size()); });
    if (n < 0) return WinErrorFromErrno(errno);
    written = static_cast<std::size_t>(n);
    return kErrorSuccess;
  }

  WinError FlushFileBuffers(FileHandle handle) override {
    const auto it = handles_.find(handle);
    if (it == handles_.end()) return kErrorInvalidHandle;
    // The data, and the inode that holds the file's size and place: on FAT, its entry.
    return Fsync(it->second.fd);
  }

  WinError CloseHandle(FileHandle handle) override {
    const auto it = handles_.find(handle);
    if (it == handles_.end()) return kErrorInvalidHandle;
    const int fd = it->second.fd;
    handles_.erase(it);
    // Linux releases the descriptor even when close reports an error, so it is never
    // repeated.
    if (::close(fd) != 0) return WinErrorFromErrno(errno);
    return kErrorSuccess;
  }

  WinError SetFileAttributes(std::string_view path, std::uint32_t attributes) override {
    const DriveHold hold(*this);
    Location at;
    if (const WinError e = Locate(hold, path, at); e != kErrorSuccess) return e;
    if (!at.exists) return kErrorFileNotFound;
    if (at.is_root) return StoreFor(at.folder).Set(at.folder, attributes & kAttrSettable);
    if (IsLinkOrSpecial(at.st)) return kErrorAccessDenied;
    // The bits go with the inode looked up: not one swapped in or given another name since.
    UniqueFd fd;
    struct stat st {};
    if (const WinError e =
            OpenLookedUp(at.folder, at.name.c_str(), at.st, ProbeFlagsFor(at.st), fd, st);
        e != kErrorSuccess) {
      return e;
    }
    if (IsLinkOrSpecial(st)) return kErrorAccessDenied;
    return StoreFor(fd.get()).Set(fd.get(), attributes & kAttrSettable);
  }

  WinError DeleteFile(std::string_view path) override {
    const DriveHold hold(*this);
    Location at;
    if (const WinError e = Locate(hold, path, at); e != kErrorSuccess) return e;
    if (at.is_root) return kErrorAccessDenied;
    if (!at.exists) return kErrorFileNotFound;
    if (S_ISDIR(at.st.st_mode) || KindOf(at.st) == EntryKind::kLinkedFile) {
      return kErrorAccessDenied;
    }
    if (S_ISREG(at.st.st_mode)) {
      if (HeldOpen(at.st)) return kErrorSharingViolation;
      std::uint32_t bits = 0;
      if (const WinError e = ReadAttributes(at, bits); e != kErrorSuccess) return e;
      if ((bits & kAttrReadOnly) != 0) return kErrorAccessDenied;
    }
    // A link goes itself; unlinking never touches what it points to.
    if (RetryOnEintr([&] { return unlinkat(at.folder, at.name.c_str(), 0); }) != 0) {
      return WinErrorFromErrno(errno);
    }
    return kErrorSuccess;
  }

  WinError MoveFileEx(std::string_view from, std::string_view to, std::uint32_t flags) override {
    const DriveHold hold(*this);
    const bool replace = (flags & kMoveFileReplaceExisting) != 0;
    Location source;
    if (const WinError e = Locate(hold, from, source); e != kErrorSuccess) return e;
    if (!source.exists) return kErrorFileNotFound;
    if (source.is_root || !IsPlainFile(source.st)) return kErrorAccessDenied;
    if (HeldOpen(source.st)) return kErrorSharingViolation;
    // Held across the rename, for writing the moved file's entry through.
    UniqueFd moved;
    struct stat st {};
    if (const WinError e =
            OpenLookedUp(source.folder, source.name.c_str(), source.st, kProbeFlags, moved, st);
        e != kErrorSuccess) {
      return e;
    }
    if (!IsPlainFile(st)) return kErrorAccessDenied;
    // A second round only when another process created `to` between lookup and rename.
    for (int round = 0; round < 2; ++round) {
      Location target;
      if (const WinError e = Locate(hold, to, target); e != kErrorSuccess) return e;
      if (target.is_root) return kErrorAccessDenied;
      if (target.exists) {
        if (!replace) return kErrorAlreadyExists;
        if (const WinError e = MayBeReplaced(target); e != kErrorSuccess) return e;
      }
      // Where nothing was found, nothing may be replaced either.
      if (RetryOnEintr([&] {
            return renameat2(source.folder, source.name.c_str(), target.folder, target.name.c_str(),
                             target.exists ? 0 : RENAME_NOREPLACE);
          }) == 0) {
        return (flags & kMoveFileWriteThrough) != 0 ? WriteThrough(moved.get()) : kErrorSuccess;
      }
      if (errno != EEXIST) return WinErrorFromErrno(errno);
      if (!replace) return kErrorAlreadyExists;
    }
    return kErrorAccessDenied;
  }

  WinError FlushFolder(std::string_view path) override {
    const DriveHold hold(*this);
    Location at;
    if (const WinError e = Locate(hold, path, at); e != kErrorSuccess) return e;
    if (at.is_root) return Fsync(at.folder);
    if (!at.exists) return kErrorFileNotFound;
    if (!S_ISDIR(at.st.st_mode)) return kErrorPathNotFound;
    int folder = -1;
    if (const WinError e = Folder(at, folder); e != kErrorSuccess) return e;
    return Fsync(folder);
  }

  WinError ReadWholeFile(std::string_view path, std::size_t max_size, std::string& bytes) override {
    bytes.clear();
    const DriveHold hold(*this);
    Location at;
    if (const WinError e = Locate(hold, path, at); e != kErrorSuccess) return e;
    if (at.is_root) return kErrorAccessDenied;
    if (!at.exists) return kErrorFileNotFound;
    return linux_impl::ReadRegularFile(at.folder, at.name.c_str(), linux_impl::Opening::kOnDrive,
                                       max_size, bytes);
  }

  WinError DescribeEntry(std::string_view path, EntryFacts& facts) override {
    const DriveHold hold(*this);
    Location at;
    if (const WinError e = Locate(hold, path, at); e != kErrorSuccess) return e;
    if (!at.exists) return kErrorFileNotFound;
    facts.host_path = at.is_root ? at.folder_path : at.folder_path + "/" + at.name;
    facts.kind = KindOf(at.st);
    facts.size = S_ISREG(at.st.st_mode) ? static_cast<std::uint64_t>(at.st.st_size) : 0;
    return kErrorSuccess;
  }

 private:
  struct OpenFile {
    int fd;
    dev_t dev;
    ino_t ino;
  };

  // A folder of the drive opened during the hold, with what the lookup found.
  struct OpenFolder {
    UniqueFd fd;
    dev_t dev;
    ino_t ino;
  };

  static int ProbeFlagsFor(const struct stat& st) {
    return kProbeFlags | (S_ISDIR(st.st_mode) ? O_DIRECTORY : 0);
  }

  // The open folder that the entry `at` (a folder) is, opened once per hold and kept.
  WinError Folder(const Location& at, int& fd) {
    const std::string key = at.folder_key + "/" + at.name;
    const auto it = folders_.find(key);
    if (it != folders_.end() && it->second.dev == at.st.st_dev && it->second.ino == at.st.st_ino) {
      fd = it->second.fd.get();
      return kErrorSuccess;
    }
    UniqueFd opened;
    struct stat st {};
    if (const WinError e =
            OpenLookedUp(at.folder, at.name.c_str(), at.st, kFolderFlags, opened, st);
        e != kErrorSuccess) {
      return e;
    }
    fd = opened.get();
    folders_[key] = OpenFolder{std::move(opened), st.st_dev, st.st_ino};
    return kErrorSuccess;
  }

  // Follows path from the held drive's folder. `hold` is the call's: without a disk it
  // tells why.
  WinError Locate(const DriveHold& hold, std::string_view path, Location& at) {
    std::vector<std::string> names;
    if (const WinError e = SplitDrivePath(path, names); e != kErrorSuccess) return e;
    if (hold.error() != kErrorSuccess) return hold.error();
    at.folder = held_root_.get();
    at.folder_path = held_folder_;
    if (names.empty()) {
      at.is_root = true;
      at.exists = true;
      if (fstat(at.folder, &at.st) != 0) return WinErrorFromErrno(errno);
      return kErrorSuccess;
    }
    for (std::size_t i = 0; i + 1 < names.size(); ++i) {
      Location step;
      step.folder = at.folder;
      step.folder_key = at.folder_key;
      if (const int err = LookUpEntry(at.folder, names[i], step.name, step.st); err != 0) {
        return WinErrorFromErrno(err, ErrnoSite::kFolderOnTheWay);
      }
      if (S_ISLNK(step.st.st_mode)) return kErrorAccessDenied;
      if (!S_ISDIR(step.st.st_mode)) return kErrorPathNotFound;
      int next = -1;
      if (const WinError e = Folder(step, next); e != kErrorSuccess) {
        return e == kErrorFileNotFound ? kErrorPathNotFound : e;
      }
      at.folder = next;
      at.folder_key += "/" + step.name;
      at.folder_path += "/" + step.name;
    }
    const int err = LookUpEntry(at.folder, names.back(), at.name, at.st);
    if (err == ENOENT) {
      at.name = names.back();
      return kErrorSuccess;
    }
    if (err != 0) return WinErrorFromErrno(err);
    at.exists = true;
    return kErrorSuccess;
  }

  AttributeStore& StoreFor(int fd) {
    switch (backend_) {
      case AttributeBackend::kFat:
        return fat_;
      case AttributeBackend::kXattr:
        return xattr_;
      case AttributeBackend::kByFileSystem:
        break;
    }
    struct statfs fs {};
    if (fstatfs(fd, &fs) == 0 && fs.f_type == MSDOS_SUPER_MAGIC) return fat_;
    return xattr_;
  }

  // The attributes of an existing entry. A link or special file is an entry that is not
  // a folder; an entry this user may not open still shows what its mode tells.
  WinError ReadAttributes(const Location& at, std::uint32_t& attributes) {
    if (at.is_root) return StoreFor(at.folder).Get(at.folder, attributes);
    if (IsLinkOrSpecial(at.st)) {
      attributes = kAttrArchive;
      return kErrorSuccess;
    }
    UniqueFd fd;
    struct stat st {};
    if (const WinError e =
            OpenLookedUp(at.folder, at.name.c_str(), at.st, ProbeFlagsFor(at.st), fd, st);
        e != kErrorSuccess) {
      if (e != kErrorAccessDenied) return e;
      attributes = AttributesFromStat(at.st);
      return kErrorSuccess;
    }
    return StoreFor(fd.get()).Get(fd.get(), attributes);
  }

  // CREATE_ALWAYS on an existing entry: only a plain file that is neither read-only,
  // hidden nor system (Windows refuses to replace those with normal attributes), and not
  // held open by this program (it was opened sharing only reads). It is emptied and left
  // with the archive attribute alone.
  WinError Replace(const Location& at, int access_flags, FileHandle& handle) {
    if (!IsPlainFile(at.st)) return kErrorAccessDenied;
    if (HeldOpen(at.st)) return kErrorSharingViolation;
    UniqueFd fd;
    struct stat st {};
    if (const WinError e = OpenLookedUp(at.folder, at.name.c_str(), at.st,
                                        access_flags | O_NOFOLLOW | O_NONBLOCK, fd, st);
        e != kErrorSuccess) {
      return e;
    }
    // Another name may have been linked to it since the lookup.
    if (!IsPlainFile(st)) return kErrorAccessDenied;
    AttributeStore& store = StoreFor(fd.get());
    std::uint32_t bits = 0;
    if (const WinError e = store.Get(fd.get(), bits); e != kErrorSuccess) return e;
    if ((bits & (kAttrReadOnly | kAttrHidden | kAttrSystem)) != 0) return kErrorAccessDenied;
    if (RetryOnEintr([&] { return ftruncate(fd.get(), 0); }) != 0) return WinErrorFromErrno(errno);
    if (bits != kAttrArchive) {
      if (const WinError e = store.Set(fd.get(), kAttrArchive); e != kErrorSuccess) return e;
    }
    const int flags = fcntl(fd.get(), F_GETFL);
    if (flags >= 0) (void)fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);
    return Register(std::move(fd), handle);
  }

  // The entry of a file just renamed, on the disk. On FAT the entry takes its cluster and
  // size from the moved file's inode (a new entry starts out empty): the moved file's
  // fsync writes that entry. A flush of the folder alone writes the FAT and leaves the
  // entry as it was.
  static WinError WriteThrough(int moved) { return Fsync(moved); }

  // MOVEFILE_REPLACE_EXISTING's target: a plain file that is not read-only (Windows refuses
  // to rename over one; hidden and system ones are replaced) and not held open here.
  WinError MayBeReplaced(const Location& target) {
    if (!IsPlainFile(target.st)) return kErrorAccessDenied;
    if (HeldOpen(target.st)) return kErrorAccessDenied;
    std::uint32_t bits = 0;
    if (const WinError e = ReadAttributes(target, bits); e != kErrorSuccess) return e;
    if ((bits & kAttrReadOnly) != 0) return kErrorAccessDenied;
    return kErrorSuccess;
  }

  WinError Register(UniqueFd fd, FileHandle& handle) {
    struct stat st {};
    if (fstat(fd.get(), &st) != 0) return WinErrorFromErrno(errno);
    handle = FileHandle{next_handle_++};
    handles_.emplace(handle, OpenFile{fd.release(), st.st_dev, st.st_ino});
    return kErrorSuccess;
  }

  bool HeldOpen(const struct stat& st) const {
    for (const auto& [handle, file] : handles_) {
      if (file.dev == st.st_dev && file.ino == st.st_ino) return true;
    }
    return false;
  }

  const DriveA drive_;
  AttributeBackend backend_;
  FatAttributeStore fat_;
  XattrAttributeStore xattr_;
  std::map<FileHandle, OpenFile> handles_;
  int next_handle_ = 1;
  // While the drive is held: its folder, and the folders opened in it by their names.
  int hold_depth_ = 0;
  UniqueFd held_root_;
  std::string held_folder_;
  std::map<std::string, OpenFolder> folders_;
};

}  // namespace

std::unique_ptr<FileServices> MakeLinuxFileServices(const DriveA& drive, AttributeBackend backend) {
  return std::make_unique<LinuxFileServices>(drive, backend);
}

}  // namespace platform
