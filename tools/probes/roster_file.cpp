#include "exam_disk/probes/roster_file.h"

#include "exam_disk/probes/record_file.h"
#include "exam_disk/words/staff_text.h"
#include "platform/host_files.h"

namespace exam_disk {

RosterFileResult ReadRosterFile(const std::string& path) {
  std::string bytes;
  const platform::WinError error = platform::ReadHostFile(path, kMaxRosterFileSize, bytes);
  if (error == platform::kErrorFileTooLarge) {
    return Fill(StaffText("larger than %s bytes, not a roster"),
                {std::to_string(kMaxRosterFileSize)});
  }
  if (error != platform::kErrorSuccess) {
    platform::EntryFacts facts;
    std::optional<platform::EntryKind> kind;
    if (platform::DescribeHostFile(path, facts) == platform::kErrorSuccess) kind = facts.kind;
    return NotReadText(error, kind);
  }
  RosterResult parsed = ParseRoster(bytes);
  if (!parsed.ok()) return RosterProblemText(parsed.problem());
  return std::move(parsed).value();
}

}  // namespace exam_disk
