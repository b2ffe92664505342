#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "disk/exam_disk.h"
#include "disk/result.h"
#include "platform/file_services.h"

namespace exam_disk {

// A real login record is a few hundred bytes; anything larger is refused unread.
inline constexpr std::size_t kMaxRecordFileSize = disk::kMaxRecordFileSize;

// Why a file was not read, for staff, and what the reader said.
struct ReadProblem {
  std::string reason;
  platform::WinError error = platform::kErrorSuccess;
  std::optional<platform::EntryKind> kind;  // what the path names, when known
};

// A file's bytes, or why they could not be read.
using FileContent = disk::Result<std::string, ReadProblem>;

// A file named on the command line: a host path, read by the platform's host reader.
FileContent ReadHostRecordFile(const std::string& path);

// A file on drive A:, read through the file services as exam-login finds it.
FileContent ReadDriveRecordFile(platform::FileServices& fs, std::string_view drive_path);

// "a symbolic link", "a folder", ... in the staff's language; for a plain file, nullopt.
std::optional<std::string> KindText(platform::EntryKind kind);

// Why a file was not read, in the staff's language: the reader's error, explained by what
// the path names (when known).
std::string NotReadText(platform::WinError error, std::optional<platform::EntryKind> kind);

}  // namespace exam_disk
