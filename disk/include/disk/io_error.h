#pragma once

#include <string>

#include "platform/program_error.h"
#include "platform/win_error.h"

namespace disk {

// Number of a record write that stored fewer bytes than the cell holds.
inline constexpr platform::WinError kShortWrite{101};

// The message for an input/output error number ("File access denied", "I/O error 19").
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

}  // namespace disk
