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

namespace platform {

// A host file that takes the place of a target path whole or not at all. Its bytes go to
// a new file beside the target (same folder, a hidden name of its own); Commit() flushes
// it, renames it over the target and flushes the folder. Until Commit() has succeeded,
// and whatever fails, the target stays as it was, and the new file is removed when this
// object goes. The new file is created as an ordinary file would be (mode 0666 less the
// umask).
class ReplacementFile {
 public:
  ReplacementFile() = default;
  ~ReplacementFile();
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  // Opens the target's folder and creates the new file in it.
  [[nodiscard]] WinError Create(const std::filesystem::path& target);
  // A name by which a library that writes by file name reaches the new file: the open
  // file itself, so that nothing put in the folder meanwhile is written instead.
  std::string WritePath() const;
  [[nodiscard]] WinError Commit();

 private:
  void Discard();

  int folder_ = -1;
  int file_ = -1;
  std::string name_;    // the new file's name in the folder
  std::string target_;  // the target's name in the folder
};

}  // namespace platform
