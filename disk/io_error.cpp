#include "disk/io_error.h"

#include <array>
#include <utility>

namespace disk {
namespace {

// The numbers that have a text of their own; every other number is "I/O error N".
constexpr std::array<std::pair<platform::WinError, const char*>, 7> kIoErrorTexts = {{
    {platform::kErrorFileNotFound, "File not found"},
    {platform::kErrorPathNotFound, "Invalid filename"},
    {platform::kErrorTooManyOpenFiles, "Too many open files"},
    {platform::kErrorAccessDenied, "File access denied"},
    {platform::kErrorReadBeyondEnd, "Read beyond end of file"},
    {platform::kErrorShortWrite, "Disk full"},
    {platform::kErrorInvalidNumericInput, "Invalid numeric input"},
}};

}  // namespace

const char* IoErrorOwnText(platform::WinError number) {
  for (const auto& [known, text] : kIoErrorTexts) {
    if (known == number) return text;
  }
  return nullptr;
}

std::string IoErrorText(platform::WinError number) {
  if (const char* text = IoErrorOwnText(number)) return text;
  return "I/O error " + std::to_string(platform::Number(number));
}

}  // namespace disk
