#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/win_error.h"

namespace platform {

// DOS attribute bits, as FAT stores them.
inline constexpr std::uint32_t kAttrReadOnly = 0x01;
inline constexpr std::uint32_t kAttrHidden = 0x02;
inline constexpr std::uint32_t kAttrSystem = 0x04;
inline constexpr std::uint32_t kAttrDirectory = 0x10;
inline constexpr std::uint32_t kAttrArchive = 0x20;
// The bits SetFileAttributes replaces; the directory bit follows the entry's type.
inline constexpr std::uint32_t kAttrSettable =
    kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrArchive;

enum class FileAccess { kWrite, kReadWrite };

// CreateFileA's creation disposition: CREATE_ALWAYS replaces an existing file, CREATE_NEW
// fails with kErrorFileExists when the name is taken, so that only one caller creates it.
enum class Disposition { kCreateAlways, kCreateNew };

// MoveFileExA's flags.
inline constexpr std::uint32_t kMoveFileReplaceExisting = 0x1;  // MOVEFILE_REPLACE_EXISTING
inline constexpr std::uint32_t kMoveFileWriteThrough = 0x8;     // MOVEFILE_WRITE_THROUGH

// What an entry is, for reports to staff. A regular file with more than one link (only a
// plain folder allows it) is kLinkedFile: like a symbolic link, it is never written,
// replaced, re-attributed, deleted or read through.
enum class EntryKind { kFile, kLinkedFile, kFolder, kSymbolicLink, kFifo, kSocket, kDevice };

struct EntryFacts {
  std::string host_path;  // where the entry is on this host, its names as the disk spells them
  EntryKind kind = EntryKind::kFile;
  std::uint64_t size = 0;  // bytes, for a file
};

// Issued by one FileServices object and valid only with it until CloseHandle. A distinct
// type, so that a handle and an error number can never stand in for each other.
enum class FileHandle : int {};
inline constexpr FileHandle kInvalidFileHandle{-1};

// The Windows file services the exam disk is worked with. Paths are drive paths in code
// page 936 ("A:\Source\test20.nam"; drive letter and names compared ignoring ASCII case).
// Every call returns kErrorSuccess or the Windows error number of the failure, and never
// follows a symbolic link: a link, or a file with more than one link, is an entry that
// exists but is never written, replaced, re-attributed or deleted through.
class FileServices {
 public:
  virtual ~FileServices() = default;

  // GetFileAttributesA.
  [[nodiscard]] virtual WinError GetFileAttributes(std::string_view path,
                                                   std::uint32_t& attributes) = 0;
  // FindFirstFileA + FindClose: is there a directory entry of this name, and its attributes.
  [[nodiscard]] virtual WinError FindFile(std::string_view path, std::uint32_t& attributes) = 0;
  // CreateDirectoryA; an existing entry of that name gives kErrorAlreadyExists.
  [[nodiscard]] virtual WinError CreateDirectory(std::string_view path) = 0;
  // CreateFileA with normal attributes; the new file gets the archive attribute.
  // kCreateAlways: an existing file is replaced and starts empty (a read-only, hidden or
  // system one, a folder or a link gives kErrorAccessDenied). kCreateNew: any existing
  // entry of that name gives kErrorFileExists.
  [[nodiscard]] virtual WinError CreateFile(std::string_view path, FileAccess access,
                                            Disposition disposition, FileHandle& handle) = 0;
  // WriteFile: one write system call; written tells how many bytes were stored.
  [[nodiscard]] virtual WinError WriteFile(FileHandle handle, std::span<const std::byte> data,
                                           std::size_t& written) = 0;
  // FlushFileBuffers: when it returns, what was written through the handle, and the size
  // and place the file's entry records, are on the disk.
  [[nodiscard]] virtual WinError FlushFileBuffers(FileHandle handle) = 0;
  // CloseHandle: the handle is gone afterwards, whether or not closing succeeded.
  [[nodiscard]] virtual WinError CloseHandle(FileHandle handle) = 0;
  // SetFileAttributesA: replaces the read-only, hidden, system and archive bits.
  [[nodiscard]] virtual WinError SetFileAttributes(std::string_view path,
                                                   std::uint32_t attributes) = 0;
  // DeleteFileA: a read-only file, a folder or a file with more than one link gives
  // kErrorAccessDenied; a symbolic link goes itself, never what it names.
  [[nodiscard]] virtual WinError DeleteFile(std::string_view path) = 0;
  // MoveFileExA on the one drive: renames the plain file `from` to `to` in one step. An
  // existing `to` gives kErrorAlreadyExists, or with kMoveFileReplaceExisting is
  // replaced: its entry then names the moved file, and what it held is gone. Only a plain
  // file may be replaced: a read-only one, a folder, a link or a file with more links
  // gives kErrorAccessDenied, as does a `from` that is not a plain file, or one held open.
  // With kMoveFileWriteThrough, the entry under the new name is on the disk when it
  // returns, naming the moved file's content; the folders' other changes (the old name
  // gone) wait for FlushFolder.
  [[nodiscard]] virtual WinError MoveFileEx(std::string_view from, std::string_view to,
                                            std::uint32_t flags) = 0;
  // The folder's entries, as they are now, are on the disk when it returns (on Windows,
  // FlushFileBuffers on the folder's handle). Entries created, renamed or deleted in it
  // are not durable before.
  [[nodiscard]] virtual WinError FlushFolder(std::string_view path) = 0;

  // Opens drive A:'s folder and keeps it, and every folder looked up in it, open until the
  // matching ReleaseDrive: each call made meanwhile works relative to those same open
  // folders (creating, writing, renaming, deleting and flushing), so that a disk mounted
  // or unmounted between two steps cannot send the later one elsewhere. Holds nest.
  // Outside a hold each call opens the drive for itself. Gives the error of opening the
  // drive (kErrorNotReady: no disk); nothing is held then.
  [[nodiscard]] virtual WinError HoldDrive() = 0;
  // Ends the hold that the matching successful HoldDrive began.
  virtual void ReleaseDrive() = 0;

  // For exam-disk, which reads what the program leaves on the disk.
  // CreateFileA for reading an existing file, ReadFile to its end and CloseHandle, in one
  // call: the whole content of a regular file of at most max_size bytes (larger gives
  // kErrorFileTooLarge). A folder, link, file with more links or special file gives
  // kErrorAccessDenied without being opened, as opening a device can act on it.
  [[nodiscard]] virtual WinError ReadWholeFile(std::string_view path, std::size_t max_size,
                                               std::string& bytes) = 0;
  // What the lookup of path finds, for telling staff what and where it is.
  [[nodiscard]] virtual WinError DescribeEntry(std::string_view path, EntryFacts& facts) = 0;
};

// Holds drive A: for the steps of one operation, from its making to its end (see
// FileServices::HoldDrive). Where the drive cannot be held, the steps run unheld and each
// fails on its own.
class DriveHold {
 public:
  explicit DriveHold(FileServices& fs) : fs_(fs), error_(fs.HoldDrive()) {}
  ~DriveHold() {
    if (error_ == kErrorSuccess) fs_.ReleaseDrive();
  }
  DriveHold(const DriveHold&) = delete;
  DriveHold& operator=(const DriveHold&) = delete;

  // kErrorSuccess while held, else why the drive could not be opened.
  WinError error() const { return error_; }

 private:
  FileServices& fs_;
  WinError error_;
};

}  // namespace platform
