#pragma once

#include <string>

#include "platform/program_error.h"
#include "platform/win_error.h"

namespace disk {

// Number of a record write that stored fewer bytes than the cell holds.
inline constexpr platform::WinError kShortWrite = platform::kErrorShortWrite;

// The text of a number that has one of its own ("File access denied"), nullptr for one
// that is shown by its number.
const char* IoErrorOwnText(platform::WinError number);

// The message for an input/output error number ("File access denied", "I/O error 19"):
// what exam-login shows the candidate, always in English, whatever the locale.
std::string IoErrorText(platform::WinError number);

// A failed file operation on the exam disk.
class InOutError : public platform::ProgramError {
 public:
  explicit InOutError(platform::WinError number)
      : platform::ProgramError(IoErrorText(number)), number_(number) {}
  platform::WinError number() const noexcept { return number_; }

 private:
  platform::WinError number_;
};

// The record's folder could not be made: "Cannot create A:\Source", keeping the number of
// the failure.
class FolderCreationError : public platform::ProgramError {
 public:
  FolderCreationError(std::string cp936_text, platform::WinError number)
      : platform::ProgramError(std::move(cp936_text)), number_(number) {}
  platform::WinError number() const noexcept { return number_; }

 private:
  platform::WinError number_;
};

}  // namespace disk
