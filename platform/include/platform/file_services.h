#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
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

// Issued by one FileServices object and valid only with it until CloseHandle. A distinct
// type, so that a handle and an error number can never stand in for each other.
enum class FileHandle : int {};
inline constexpr FileHandle kInvalidFileHandle{-1};

// The Windows file services the exam disk is worked with. Paths are drive paths in code
// page 936 ("A:\Source\test20.nam"; drive letter and names compared ignoring ASCII case).
// Every call returns kErrorSuccess or the Windows error number of the failure, and never
// follows a symbolic link: a link is an entry that exists but is never written through.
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
  // CreateFileA with CREATE_ALWAYS and normal attributes: an existing file is replaced and
  // starts empty (a read-only one, or a folder, gives kErrorAccessDenied); the file gets
  // the archive attribute.
  [[nodiscard]] virtual WinError CreateFile(std::string_view path, FileAccess access,
                                            FileHandle& handle) = 0;
  // WriteFile: one write system call; written tells how many bytes were stored.
  [[nodiscard]] virtual WinError WriteFile(FileHandle handle, std::span<const std::byte> data,
                                           std::size_t& written) = 0;
  // CloseHandle: the handle is gone afterwards, whether or not closing succeeded.
  [[nodiscard]] virtual WinError CloseHandle(FileHandle handle) = 0;
  // SetFileAttributesA: replaces the read-only, hidden, system and archive bits.
  [[nodiscard]] virtual WinError SetFileAttributes(std::string_view path,
                                                   std::uint32_t attributes) = 0;
  // DeleteFileA: a read-only file, or a folder, gives kErrorAccessDenied.
  [[nodiscard]] virtual WinError DeleteFile(std::string_view path) = 0;
};

}  // namespace platform
