#include "disk/io_error.h"

#include "disk/staff_text.h"

namespace disk {
namespace {

// The message for a number, in English, as exam-login has always shown it; "%s" is the
// number.
const char* IoErrorPattern(platform::WinError number) {
  switch (platform::Number(number)) {
    case 2:
      // TRANSLATORS: the messages of input/output errors are translated for exam-disk
      // only; exam-login shows them to the candidate in English.
      return N_("File not found");
    case 3:
      return N_("Invalid filename");
    case 4:
      return N_("Too many open files");
    case 5:
      return N_("File access denied");
    case 100:
      return N_("Read beyond end of file");
    case 101:
      return N_("Disk full");
    case 106:
      return N_("Invalid numeric input");
    default:
      // TRANSLATORS: an input/output error the system reported by its number.
      return N_("I/O error %s");
  }
}

}  // namespace

std::string IoErrorText(platform::WinError number) {
  return Fill(IoErrorPattern(number), {std::to_string(platform::Number(number))});
}

std::string IoErrorStaffText(platform::WinError number) {
  return Fill(StaffText(IoErrorPattern(number)), {std::to_string(platform::Number(number))});
}

}  // namespace disk
