// WriteWorkbook for a build without libxlsxwriter (EXAM_DISK_WORKBOOK=OFF).
#include "exam_disk/commands/workbook.h"
#include "exam_disk/words/staff_text.h"

namespace exam_disk {

std::optional<std::string> WriteWorkbook(const std::filesystem::path&, const WorkbookContent&) {
  return StaffText("this exam-disk was built without workbooks");
}

}  // namespace exam_disk
