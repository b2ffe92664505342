#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "disk/result.h"

namespace exam_disk {

// A real login record is a few hundred bytes; anything larger is refused unread.
inline constexpr std::size_t kMaxRecordFileSize = 1024 * 1024;

// Why a file was not read, for staff.
struct ReadProblem {
  std::string reason;
};

// A file's bytes, or why they could not be read.
using FileContent = disk::Result<std::string, ReadProblem>;

// Reads a file named on the command line. Symbolic links are followed, but only a
// regular file is opened: a device, FIFO or folder is refused before it is opened.
FileContent ReadRegularFile(const std::string& path, std::size_t max_size = kMaxRecordFileSize);

// An entry on drive A:, found from the drive's root the way the file services find it:
// each component by its exact name, else the one entry whose name matches ignoring ASCII
// case. Symbolic links are never followed.
struct DriveEntry {
  std::filesystem::path host_path;  // where it is on this host (the matched spelling)
  bool regular = false;             // a regular file, not a folder, link or device
  std::size_t size = 0;             // bytes, for a regular file
};

std::optional<DriveEntry> FindDriveEntry(const std::filesystem::path& root,
                                         std::span<const std::string_view> components);

// Reads a regular file on drive A: found as FindDriveEntry finds it.
FileContent ReadDriveFile(const std::filesystem::path& root,
                          std::span<const std::string_view> components,
                          std::size_t max_size = kMaxRecordFileSize);

}  // namespace exam_disk
