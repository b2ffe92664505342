#include "exam_disk/words/io_error_text.h"

#include <array>
#include <utility>

#include "exam_disk/words/staff_text.h"

namespace exam_disk {
namespace {

// The English texts are exam-login's (disk::IoErrorText); this table marks them for the
// catalogue.
constexpr std::array<std::pair<platform::WinError, const char*>, 7> kIoErrorMessages = {{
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

std::string IoErrorStaffText(platform::WinError number) {
  for (const auto& [known, text] : kIoErrorMessages) {
    if (known == number) return StaffText(text);
  }
  // TRANSLATORS: an input/output error the system reported by its number.
  return Fill(StaffText("I/O error %s"), {std::to_string(platform::Number(number))});
}

}  // namespace exam_disk
