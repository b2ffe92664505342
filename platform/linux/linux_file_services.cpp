#include "platform/linux_file_services.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <string>
#include <vector>

#include "drive_path.h"
#include "name_lookup.h"
#include "platform/dos_attributes.h"
#include "platform/mount_info.h"
#include "unique_fd.h"

namespace platform {
namespace {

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
  bool is_root = false;
  bool exists = false;
  std::string name;  // the entry's name on the host, or the new name as spelled
  struct stat st {};
};

bool IsLinkOrSpecial(const struct stat& st) { return !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode); }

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

  WinError CreateFile(std::string_view path, FileAccess access, FileHandle& handle) override {
    handle = kInvalidFileHandle;
    const int access_flags = access == FileAccess::kReadWrite ? O_RDWR : O_WRONLY;
    // A second round only when another process created the name between lookup and create.
    for (int round = 0; round < 2; ++round) {
      Location at;
      if (const WinError e = Locate(path, at); e != kErrorSuccess) return e;
      if (at.is_root) return kErrorAccessDenied;
      if (at.exists) return Replace(at, access_flags, handle);
      UniqueFd fd(openat(at.folder.get(), at.name.c_str(),
                         access_flags | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
      if (fd.valid()) return Register(std::move(fd), handle);
      if (errno != EEXIST) return WinErrorFromErrno(errno);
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
    return StoreFor(fd.get()).Set(fd.get(), attributes & kAttrSettable);
  }

  WinError DeleteFile(std::string_view path) override {
    Location at;
    if (const WinError e = Locate(path, at); e != kErrorSuccess) return e;
    if (at.is_root) return kErrorAccessDenied;
    if (!at.exists) return kErrorFileNotFound;
    if (S_ISDIR(at.st.st_mode)) return kErrorAccessDenied;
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
    if (!S_ISREG(at.st.st_mode)) return kErrorAccessDenied;
    if (HeldOpen(at.st)) return kErrorSharingViolation;
    UniqueFd fd(openat(at.folder.get(), at.name.c_str(),
                       access_flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid()) return WinErrorFromErrno(errno);
    struct stat st {};
    if (fstat(fd.get(), &st) != 0) return WinErrorFromErrno(errno);
    if (!S_ISREG(st.st_mode)) return kErrorAccessDenied;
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
