#include <variant>

#include "exam_disk/commands.h"
#include "exam_disk/record_file.h"

namespace exam_disk {

int ReadCommand(const std::vector<std::string>& files, LineFormat format, std::ostream& out,
                std::ostream& err) {
  int status = 0;
  for (const std::string& file : files) {
    const std::string shown = EscapeTsv(file);
    const FileContent content = ReadHostRecordFile(file);
    if (!content.error.empty()) {
      err << "exam-disk: " << shown << ": " << content.error << "\n";
      status = 1;
      continue;
    }
    const std::variant<RecordText, RecordProblem> text = ReadRecordText(content.bytes);
    if (const auto* problem = std::get_if<RecordProblem>(&text)) {
      err << "exam-disk: " << shown << ": offset " << problem->offset << ": " << problem->reason
          << "\n";
      status = 1;
      continue;
    }
    out << FormatRecordLine(file, std::get<RecordText>(text), format);
  }
  return status;
}

}  // namespace exam_disk
