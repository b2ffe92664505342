#include "exam_disk/words/io_error_text.h"

#include "disk/io_error.h"
#include "exam_disk/words/staff_text.h"

namespace exam_disk {

// exam-login's English texts, looked up in the catalogue, which takes them from disk/.
std::string IoErrorStaffText(platform::WinError number) {
  if (const char* english = disk::IoErrorOwnText(number)) return StaffText(english);
  // TRANSLATORS: an input/output error the system reported by its number.
  return Fill(StaffText("I/O error %s"), {std::to_string(platform::Number(number))});
}

}  // namespace exam_disk
