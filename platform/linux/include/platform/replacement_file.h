#pragma once

#include <filesystem>
#include <string>

#include "platform/unique_fd.h"
#include "platform/win_error.h"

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

  linux_impl::UniqueFd folder_;
  linux_impl::UniqueFd file_;
  std::string name_;    // the new file's name in the folder
  std::string target_;  // the target's name in the folder
};

}  // namespace platform
