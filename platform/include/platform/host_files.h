#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

#include "platform/file_services.h"

namespace platform {

// Files named on exam-disk's command line: host paths, not drive paths. They are read by
// the same reader as FileServices::ReadWholeFile, with the same refusals (a folder, FIFO,
// socket or device is never opened; a larger file gives kErrorFileTooLarge), except that
// the path may lead through symbolic links and the file may have other names: the staff
// member chose it.
[[nodiscard]] WinError ReadHostFile(const std::filesystem::path& path, std::size_t max_size,
                                    std::string& bytes);
// The same for the entry `name` of the open folder `folder` (a descriptor).
[[nodiscard]] WinError ReadHostFileAt(int folder, const std::string& name, std::size_t max_size,
                                      std::string& bytes);
// What the path names, following symbolic links.
[[nodiscard]] WinError DescribeHostFile(const std::filesystem::path& path, EntryFacts& facts);

}  // namespace platform
