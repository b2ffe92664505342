#include "platform/linux_file_services.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "drive_path.h"
#include "entry_kind.h"
#include "file_reader.h"
#include "name_lookup.h"
#include "platform/dos_attributes.h"
#include "platform/errno_error.h"
#include "platform/mount_info.h"
#include "unique_fd.h"

namespace platform {
namespace {

using linux_impl::IsPlainFile;
using linux_impl::KindOf;
using linux_impl::LookUpEntry;
using linux_impl::SplitDrivePath;
using linux_impl::UniqueFd;

// Opens an entry for reading its attributes only: never through a link, and without
// blocking on a FIFO that was swapped in after the lookup.
constexpr int kProbeFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;

// Read back whole; procfs files report no size.
bool ReadProcFile(const char* path, std::string& text) {
  UniqueFd fd(open(path, O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return false;
  char buf[4096];
  while (true) {
    const ssize_t n = read(fd.get(), buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return true;
    text.append(buf, static_cast<std::size_t>(n));
  }
}

// Where a path leads: the open folder that holds its last name, and that entry if present.
struct Location {
  UniqueFd folder;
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

class LinuxFileServices final : public FileServices {
 public:
  LinuxFileServices(const DriveA& drive, AttributeBackend backend)
      : root_(drive.root.lexically_normal()),
        must_be_mount_point_(drive.must_be_mount_point),
        backend_(backend) {
    std::string text = root_.string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    root_ = text;
  }

  ~LinuxFileServices() override {
    for (auto& [handle, file] : handles_) ::close(file.fd);
  }

  WinError GetFileAttributes(std::string_view path, std::uint32_t& attributes) override {
    Location at;
    if (const WinError e = Locate(path, at); e != kErrorSuccess) return e;
    if (!at.exists) return kErrorFileNotFound;
    return ReadAttributes(at, attributes);
  }

  WinError FindFile(std::string_view path, std::uint32_t& attributes) override {
    Location at;
    if (const WinError e = Locate(path, at); e != kErrorSuccess) return e;
    // The root has no directory entry of its own, so a search for it finds nothing.
    if (at.is_root || !at.exists) return kErrorFileNotFound;
    return ReadAttributes(at, attributes);
  }

  WinError CreateDirectory(std::string_view path) override {
    Location at;
    if (const WinError e = Locate(path, at); e != kErrorSuccess) return e;
    if (at.is_root || at.exists) return kErrorAlreadyExists;
    if (mkdirat(at.folder.get(), at.name.c_str(), 0777) != 0) {
      return WinErrorFromErrno(errno, ErrnoSite::kFolderCreation);
    }
    return kErrorSuccess;
  }

  WinError CreateFile(std::string_view path, FileAccess access, Disposition disposition,
                      FileHandle& handle) override {
    handle = kInvalidFileHandle;
    const int access_flags = access == FileAccess::kReadWrite ? O_RDWR : O_WRONLY;
    const bool create_new = disposition == Disposition::kCreateNew;
    // A second round only when another process created the name between lookup and create.
    for (int round = 0; round < 2; ++round) {
      Location at;
      if (const WinError e = Locate(path, at); e != kErrorSuccess) return e;
      if (at.is_root) return kErrorAccessDenied;
      if (at.exists) return create_new ? kErrorFileExists : Replace(at, access_flags, handle);
      // O_EXCL: of all the processes that create the name, one gets it.
      UniqueFd fd(openat(at.folder.get(), at.name.c_str(),
                         access_flags | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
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
    const ssize_t n = ::write(it->second.fd, data.data(), data.size());
    if (n < 0) return WinErrorFromErrno(errno);
    written = static_cast<std::size_t>(n);
    return kErrorSuccess;
  }

  WinError FlushFileBuffers(FileHandle handle) override {
    const auto it = handles_.find(handle);
    if (it == handles_.end()) return kErrorInvalidHandle;
    // The data, and the inode that holds the file's size and place: on FAT, its entry.
    if (fsync(it->second.fd) != 0) return WinErrorFromErrno(errno);
    return kErrorSuccess;
  }

  WinError CloseHandle(FileHandle handle) override {
    const auto it = handles_.find(handle);
    if (it == handles_.end()) return kErrorInvalidHandle;
    const int fd = it->second.fd;
    handles_.erase(it);
    // Linux releases the descriptor even when close reports an error.
    if (::close(fd) != 0) return WinErrorFromErrno(errno);
    return kErrorSuccess;
  }

  WinError SetFileAttributes(std::string_view path, std::uint32_t attributes) override {
    Location at;
    if (const WinError e = Locate(path, at); e != kErrorSuccess) return e;
    if (!at.exists) return kErrorFileNotFound;
    if (at.is_root)
      return StoreFor(at.folder.get()).Set(at.folder.get(), attributes & kAttrSettable);
    if (IsLinkOrSpecial(at.st)) return kErrorAccessDenied;
    UniqueFd fd(openat(at.folder.get(), at.name.c_str(),
                       kProbeFlags | (S_ISDIR(at.st.st_mode) ? O_DIRECTORY : 0)));
    if (!fd.valid()) return WinErrorFromErrno(errno);
    // The bits go with the inode: not one that gained another name since the lookup.
    struct stat st {};
    if (fstat(fd.get(), &st) != 0) return WinErrorFromErrno(errno);
    if (IsLinkOrSpecial(st)) return kErrorAccessDenied;
    return StoreFor(fd.get()).Set(fd.get(), attributes & kAttrSettable);
  }

  WinError DeleteFile(std::string_view path) override {
    Location at;
    if (const WinError e = Locate(path, at); e != kErrorSuccess) return e;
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
    if (unlinkat(at.folder.get(), at.name.c_str(), 0) != 0) return WinErrorFromErrno(errno);
    return kErrorSuccess;
  }

  WinError MoveFileEx(std::string_view from, std::string_view to, std::uint32_t flags) override {
    const bool replace = (flags & kMoveFileReplaceExisting) != 0;
    Location source;
    if (const WinError e = Locate(from, source); e != kErrorSuccess) return e;
    if (!source.exists) return kErrorFileNotFound;
    if (source.is_root || !IsPlainFile(source.st)) return kErrorAccessDenied;
    if (HeldOpen(source.st)) return kErrorSharingViolation;
    // Held across the rename, for writing the moved file's entry through.
    UniqueFd moved(openat(source.folder.get(), source.name.c_str(), kProbeFlags));
    if (!moved.valid()) return WinErrorFromErrno(errno);
    struct stat st {};
    if (fstat(moved.get(), &st) != 0) return WinErrorFromErrno(errno);
    if (st.st_dev != source.st.st_dev || st.st_ino != source.st.st_ino || !IsPlainFile(st)) {
      return kErrorAccessDenied;
    }
    // A second round only when another process created `to` between lookup and rename.
    for (int round = 0; round < 2; ++round) {
      Location target;
      if (const WinError e = Locate(to, target); e != kErrorSuccess) return e;
      if (target.is_root) return kErrorAccessDenied;
      if (target.exists) {
        if (!replace) return kErrorAlreadyExists;
        if (const WinError e = MayBeReplaced(target); e != kErrorSuccess) return e;
      }
      // Where nothing was found, nothing may be replaced either.
      if (renameat2(source.folder.get(), source.name.c_str(), target.folder.get(),
                    target.name.c_str(), target.exists ? 0 : RENAME_NOREPLACE) == 0) {
        return (flags & kMoveFileWriteThrough) != 0 ? WriteThrough(moved.get()) : kErrorSuccess;
      }
      if (errno != EEXIST) return WinErrorFromErrno(errno);
      if (!replace) return kErrorAlreadyExists;
    }
    return kErrorAccessDenied;
  }

  WinError FlushFolder(std::string_view path) override {
    Location at;
    if (const WinError e = Locate(path, at); e != kErrorSuccess) return e;
    UniqueFd opened;
    int folder = at.folder.get();
    if (!at.is_root) {
      if (!at.exists) return kErrorFileNotFound;
      if (!S_ISDIR(at.st.st_mode)) return kErrorPathNotFound;
      opened.reset(openat(at.folder.get(), at.name.c_str(),
                          O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      if (!opened.valid()) return WinErrorFromErrno(errno);
      folder = opened.get();
    }
    if (fsync(folder) != 0) return WinErrorFromErrno(errno);
    return kErrorSuccess;
  }

  WinError ReadWholeFile(std::string_view path, std::size_t max_size, std::string& bytes) override {
    bytes.clear();
    Location at;
    if (const WinError e = Locate(path, at); e != kErrorSuccess) return e;
    if (at.is_root) return kErrorAccessDenied;
    if (!at.exists) return kErrorFileNotFound;
    return linux_impl::ReadRegularFile(at.folder.get(), at.name.c_str(),
                                       linux_impl::Opening::kOnDrive, max_size, bytes);
  }

  WinError DescribeEntry(std::string_view path, EntryFacts& facts) override {
    Location at;
    if (const WinError e = Locate(path, at); e != kErrorSuccess) return e;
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

  // The drive's root folder, or kErrorNotReady when there is no disk: the folder is
  // missing, or (for the floppy mount point) no file system is mounted on it.
  WinError OpenRoot(UniqueFd& root) {
    if (must_be_mount_point_) {
      std::string mountinfo;
      if (!ReadProcFile("/proc/self/mountinfo", mountinfo) ||
          !MountInfoHasMountPoint(mountinfo, root_.string())) {
        return kErrorNotReady;
      }
    }
    root.reset(open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (root.valid()) return kErrorSuccess;
    if (errno == ENOENT || errno == ENOTDIR) return kErrorNotReady;
    return WinErrorFromErrno(errno);
  }

  WinError Locate(std::string_view path, Location& at) {
    std::vector<std::string> names;
    if (const WinError e = SplitDrivePath(path, names); e != kErrorSuccess) return e;
    if (const WinError e = OpenRoot(at.folder); e != kErrorSuccess) return e;
    at.folder_path = root_.string();
    if (names.empty()) {
      at.is_root = true;
      at.exists = true;
      if (fstat(at.folder.get(), &at.st) != 0) return WinErrorFromErrno(errno);
      return kErrorSuccess;
    }
    for (std::size_t i = 0; i + 1 < names.size(); ++i) {
      std::string found;
      struct stat st {};
      if (const int err = LookUpEntry(at.folder.get(), names[i], found, st); err != 0) {
        return WinErrorFromErrno(err, ErrnoSite::kFolderOnTheWay);
      }
      if (S_ISLNK(st.st_mode)) return kErrorAccessDenied;
      if (!S_ISDIR(st.st_mode)) return kErrorPathNotFound;
      UniqueFd next(
          openat(at.folder.get(), found.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      if (!next.valid()) return WinErrorFromErrno(errno, ErrnoSite::kFolderOnTheWay);
      at.folder = std::move(next);
      at.folder_path += "/" + found;
    }
    const int err = LookUpEntry(at.folder.get(), names.back(), at.name, at.st);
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
    if (at.is_root) return StoreFor(at.folder.get()).Get(at.folder.get(), attributes);
    if (IsLinkOrSpecial(at.st)) {
      attributes = kAttrArchive;
      return kErrorSuccess;
    }
    UniqueFd fd(openat(at.folder.get(), at.name.c_str(),
                       kProbeFlags | (S_ISDIR(at.st.st_mode) ? O_DIRECTORY : 0)));
    if (!fd.valid()) {
      if (errno != EACCES) return WinErrorFromErrno(errno);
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
    UniqueFd fd(openat(at.folder.get(), at.name.c_str(),
                       access_flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid()) return WinErrorFromErrno(errno);
    struct stat st {};
    if (fstat(fd.get(), &st) != 0) return WinErrorFromErrno(errno);
    // Another name may have been linked to it since the lookup.
    if (!IsPlainFile(st)) return kErrorAccessDenied;
    AttributeStore& store = StoreFor(fd.get());
    std::uint32_t bits = 0;
    if (const WinError e = store.Get(fd.get(), bits); e != kErrorSuccess) return e;
    if ((bits & (kAttrReadOnly | kAttrHidden | kAttrSystem)) != 0) return kErrorAccessDenied;
    if (ftruncate(fd.get(), 0) != 0) return WinErrorFromErrno(errno);
    if (bits != kAttrArchive) {
      if (const WinError e = store.Set(fd.get(), kAttrArchive); e != kErrorSuccess) return e;
    }
    const int flags = fcntl(fd.get(), F_GETFL);
    if (flags >= 0) fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);
    return Register(std::move(fd), handle);
  }

  // The entry of a file just renamed, on the disk. On FAT the entry takes its cluster and
  // size from the moved file's inode (a new entry starts out empty), and a replaced file's
  // clusters are already free in the FAT held in memory: the moved file's fsync writes its
  // entry before the FAT, so that no moment on the disk has an entry without its content
  // or pointing at freed clusters. A flush of the folder alone writes the FAT and leaves
  // the entry as it was.
  static WinError WriteThrough(int moved) {
    if (fsync(moved) != 0) return WinErrorFromErrno(errno);
    return kErrorSuccess;
  }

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

  std::filesystem::path root_;
  bool must_be_mount_point_;
  AttributeBackend backend_;
  FatAttributeStore fat_;
  XattrAttributeStore xattr_;
  std::map<FileHandle, OpenFile> handles_;
  int next_handle_ = 1;
};

}  // namespace

std::unique_ptr<FileServices> MakeLinuxFileServices(const DriveA& drive, AttributeBackend backend) {
  return std::make_unique<LinuxFileServices>(drive, backend);
}

}  // namespace platform
