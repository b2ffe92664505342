#include "exam_disk/commands.h"
#include "exam_disk/record_file.h"

namespace exam_disk {

int ReadCommand(const std::vector<std::string>& files, LineFormat format, std::ostream& out,
                std::ostream& err) {
  int status = 0;
  for (const std::string& file : files) {
    const std::string shown = EscapeTsv(file);
    const FileContent content = ReadHostRecordFile(file);
    if (!content.ok()) {
      err << "exam-disk: " << shown << ": " << content.problem().reason << "\n";
      status = 1;
      continue;
    }
    const TextResult text = ReadRecordText(content.value());
    if (!text.ok()) {
      err << "exam-disk: " << shown << ": " << ProblemText(text.problem()) << "\n";
      status = 1;
      continue;
    }
    out << FormatRecordLine(file, text.value(), format);
  }
  return status;
}

}  // namespace exam_disk
