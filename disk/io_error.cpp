#include "disk/io_error.h"

#include <array>
#include <utility>

// Marks a text that exam-disk translates: po/update takes the marked texts of this file
// into exam-disk's catalogue, where exam-disk looks each up by its English.
#define N_(text) text

namespace disk {
namespace {

// The numbers that have a text of their own; every other number is "I/O error N".
constexpr std::array<std::pair<platform::WinError, const char*>, 7> kIoErrorTexts = {{
    // TRANSLATORS: the messages of input/output errors are translated for exam-disk
    // only; exam-login shows them to the candidate in English.
    {platform::kErrorFileNotFound, N_("File not found")},
    {platform::kErrorPathNotFound, N_("Invalid filename")},
    {platform::kErrorTooManyOpenFiles, N_("Too many open files")},
    {platform::kErrorAccessDenied, N_("File access denied")},
    {platform::kErrorReadBeyondEnd, N_("Read beyond end of file")},
    {platform::kErrorShortWrite, N_("Disk full")},
    {platform::kErrorInvalidNumericInput, N_("Invalid numeric input")},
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
