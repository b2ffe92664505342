#include <memory>
#include <optional>

#include "disk/exam_disk.h"
#include "exam_disk/attributes.h"
#include "exam_disk/commands.h"
#include "exam_disk/record_file.h"

namespace exam_disk {
namespace {

std::string Shown(const std::filesystem::path& path) { return EscapeTsv(path.string()); }

// Where an entry on the disk is on this host, as the file services find it; the path as
// the program spells it when they find none.
std::filesystem::path HostPath(platform::FileServices& fs, const platform::DriveA& drive,
                               std::string_view drive_path, const std::filesystem::path& spelled) {
  platform::EntryFacts facts;
  if (fs.DescribeEntry(drive_path, facts) == platform::kErrorSuccess) return facts.host_path;
  return drive.root / spelled;
}

// "read-only hidden system, 13 bytes", from what the file services report.
std::string TagDescription(platform::FileServices& fs) {
  std::string text;
  std::uint32_t attributes = 0;
  if (fs.FindFile(disk::kRunTagPath, attributes) == platform::kErrorSuccess) {
    text = AttributeNames(attributes);
  }
  platform::EntryFacts facts;
  if (fs.DescribeEntry(disk::kRunTagPath, facts) == platform::kErrorSuccess) {
    if (!text.empty()) text += ", ";
    text += KindText(facts.kind).value_or(std::to_string(facts.size) + " bytes");
  }
  return text;
}

void NoDisk(const platform::DriveA& drive, std::ostream& err) {
  err << "exam-disk: no disk in drive A: (" << Shown(drive.root) << ")\n";
}

// Reports the login record; true when there is none or it is valid.
bool ReportRecord(platform::FileServices& fs, const platform::DriveA& drive, std::ostream& out,
                  std::ostream& err) {
  if (!disk::LoginRecordExists(fs)) {
    out << "login record: none\n";
    return true;
  }
  const std::filesystem::path host =
      HostPath(fs, drive, disk::kRecordPath, std::filesystem::path("Source") / "test20.nam");
  const FileContent content = ReadDriveRecordFile(fs, disk::kRecordPath);
  if (!content.ok()) {
    const std::string& reason = content.problem().reason;
    out << "login record: " << disk::kRecordPath << " cannot be read: " << reason << "\n";
    err << "exam-disk: " << Shown(host) << ": " << reason << "\n";
    return false;
  }
  const TextResult text = ReadRecordText(content.value());
  if (!text.ok()) {
    const disk::RecordProblem& problem = text.problem();
    out << "login record: " << disk::kRecordPath << " is not valid: offset " << problem.offset
        << ": " << problem.reason << "\n";
    err << "exam-disk: " << Shown(host) << ": offset " << problem.offset << ": " << problem.reason
        << "\n";
    return false;
  }
  const RecordText& fields = text.value();
  out << "login record: " << disk::kRecordPath << " (" << content.value().size() << " bytes)\n"
      << "  ticket number: " << EscapeTsv(fields.ticket) << "\n"
      << "  name: " << EscapeTsv(fields.name) << "\n"
      << "  paper code: " << EscapeTsv(fields.paper_code) << "\n";
  return true;
}

}  // namespace

int StatusCommand(const platform::DriveA& drive, std::ostream& out, std::ostream& err) {
  const std::unique_ptr<platform::FileServices> fs = platform::MakeFileServices(drive);
  out << "drive A: " << Shown(drive.root) << "\n";
  if (!disk::ExamDiskPresent(*fs)) {
    out << "disk: none\n";
    NoDisk(drive, err);
    return 1;
  }
  out << "disk: present\n";
  if (disk::RunTagExists(*fs)) {
    out << "run tag: " << disk::kRunTagPath << " (" << TagDescription(*fs) << ")\n";
  } else {
    out << "run tag: none\n";
  }
  return ReportRecord(*fs, drive, out, err) ? 0 : 1;
}

int ClearTagCommand(const platform::DriveA& drive, std::ostream& out, std::ostream& err) {
  const std::unique_ptr<platform::FileServices> fs = platform::MakeFileServices(drive);
  if (!disk::ExamDiskPresent(*fs)) {
    NoDisk(drive, err);
    return 1;
  }
  if (!disk::RunTagExists(*fs)) {
    out << "no run tag on the disk\n";
    return 0;
  }
  const std::string description = TagDescription(*fs);
  disk::RemoveRunTag(*fs);
  if (disk::RunTagExists(*fs)) {
    err << "exam-disk: " << Shown(HostPath(*fs, drive, disk::kRunTagPath, "RUN.TAG"))
        << ": run tag could not be removed (" << description << ")\n";
    return 1;
  }
  out << "removed " << disk::kRunTagPath << " (" << description << ")\n";
  return 0;
}

}  // namespace exam_disk
