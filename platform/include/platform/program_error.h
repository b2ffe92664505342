#pragma once

#include <stdexcept>
#include <string>

namespace platform {

// An error raised by a handler and reported by the application object's error box.
// text() is the message in code page 936.
class ProgramError : public std::runtime_error {
 public:
  explicit ProgramError(std::string cp936_text)
      : std::runtime_error(cp936_text), text_(std::move(cp936_text)) {}
  const std::string& text() const noexcept { return text_; }

 private:
  std::string text_;
};

}  // namespace platform
