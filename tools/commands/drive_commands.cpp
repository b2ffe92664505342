#include <memory>
#include <optional>

#include "disk/exam_disk.h"
#include "exam_disk/commands/commands.h"
#include "exam_disk/probes/drive_record.h"
#include "exam_disk/probes/record_file.h"
#include "exam_disk/rules/mends.h"
#include "exam_disk/words/attributes.h"
#include "exam_disk/words/staff_text.h"
#include "platform/drive_survey.h"

namespace exam_disk {
namespace {

std::string Shown(const std::filesystem::path& path) { return EscapeTsv(path.string()); }

// "read-only hidden system, 13 bytes", from what the file services report.
std::string TagDescription(platform::FileServices& fs) {
  std::optional<std::string> attributes;
  std::uint32_t bits = 0;
  if (fs.FindFile(disk::kRunTagPath, bits) == platform::kErrorSuccess) {
    attributes = AttributeNames(bits);
  }
  std::optional<std::string> what;
  platform::EntryFacts facts;
  if (fs.DescribeEntry(disk::kRunTagPath, facts) == platform::kErrorSuccess) {
    what = KindText(facts.kind);
    // TRANSLATORS: the size of the run tag.
    if (!what) what = Fill(StaffText("%s bytes"), {std::to_string(facts.size)});
  }
  if (attributes && what) {
    // TRANSLATORS: the run tag's attributes ("read-only hidden system"), then its size
    // ("13 bytes") or what it is ("a symbolic link").
    return Fill(StaffText("%1$s, %2$s"), {*attributes, *what});
  }
  return attributes.value_or(what.value_or(""));
}

// Why drive A: cannot be used, on stderr: no disk, several sticks, a folder of a file
// system mounted as the drive, or a disk this user may not read.
void DiskNotUsable(const platform::DriveSurvey& survey, platform::WinError access,
                   std::ostream& err) {
  const std::string folder = Shown(survey.folder);
  DiskFacts facts;
  for (const auto& stick : survey.sticks) facts.sticks.push_back(stick.string());
  if (survey.mount) facts.mounted_folder = survey.mount->root;
  err << "exam-disk: ";
  if (survey.finding == platform::DriveFinding::kSeveralSticks) {
    err << ProblemDescription(Problem::kSeveralSticks, facts, {});
  } else if (survey.finding == platform::DriveFinding::kNotFileSystemRoot) {
    err << folder << ": " << ProblemDescription(Problem::kNotFileSystemRoot, facts, {});
  } else if (access == platform::kErrorNotReady) {
    err << Fill(StaffText("no disk in drive A: (%s)"), {folder});
  } else if (access == platform::kErrorAccessDenied) {
    err << Fill(StaffText("a disk is in drive A: (%s), but this user may not read it: it is "
                          "mounted for another user; run exam-disk as that user or as root"),
                {folder});
  } else {
    // TRANSLATORS: drive A:'s folder, then why the disk in it cannot be read.
    err << Fill(StaffText("a disk is in drive A: (%1$s), but it cannot be read: %2$s"),
                {folder, NotReadText(access, std::nullopt)});
  }
  err << "\n";
}

// Why a change on the disk was refused, for staff.
std::string RefusalText(platform::WinError error) {
  if (error == platform::kErrorWriteProtect) {
    return StaffText("the disk is write-protected or mounted read-only");
  }
  return NotReadText(error, std::nullopt);
}

}  // namespace

bool ReportLoginRecord(const DriveRecord& record, std::ostream& out, std::ostream& err) {
  if (record.state == disk::RecordState::kNone) {
    out << StaffText("login record: none") << "\n";
    return true;
  }
  const FileContent& content = *record.content;
  if (!content.ok()) {
    const std::string& reason = content.problem().reason;
    // TRANSLATORS: the record's path on the disk, then why it was not read.
    out << Fill(StaffText("login record: %1$s cannot be read: %2$s"), {disk::kRecordPath, reason})
        << "\n";
    err << "exam-disk: " << Shown(record.host_path) << ": " << reason << "\n";
    return false;
  }
  const TextResult& text = *record.text;
  if (!text.ok()) {
    const std::string problem = ProblemText(text.problem());
    // A file that does not decode is what a login cut short leaves; exam-login takes the
    // disk as one without a login.
    // TRANSLATORS: the record's path on the disk, then where it goes wrong and why
    // ("offset 80: ...").
    out << Fill(StaffText("login record: %1$s is an interrupted login, not a record (%2$s); "
                          "the next login replaces it"),
                {disk::kRecordPath, problem})
        << "\n";
    err << "exam-disk: " << Shown(record.host_path) << ": " << problem << "\n";
    return false;
  }
  const RecordText& fields = text.value();
  // TRANSLATORS: the record's path on the disk, then its size.
  out << Fill(StaffText("login record: %1$s (%2$s bytes)"),
              {disk::kRecordPath, std::to_string(content.value().size())})
      << "\n";
  // The record's fields, each on a line of its own, indented under the record's line.
  // TRANSLATORS: the candidate's admission ticket number in the login record.
  out << "  " << Fill(StaffText("ticket number: %s"), {EscapeTsv(fields.ticket)}) << "\n";
  // TRANSLATORS: the candidate's name in the login record.
  out << "  " << Fill(StaffText("name: %s"), {EscapeTsv(fields.name)}) << "\n";
  // TRANSLATORS: the exam paper's code in the login record.
  out << "  " << Fill(StaffText("paper code: %s"), {EscapeTsv(fields.paper_code)}) << "\n";
  return true;
}

int StatusCommand(const platform::DriveA& drive, std::ostream& out, std::ostream& err) {
  const std::unique_ptr<platform::FileServices> fs = platform::MakeFileServices(drive);
  // One hold: every line is about the one disk that drive A:'s rule took.
  const platform::DriveHold hold(*fs);
  if (const platform::WinError access = hold.error(); access != platform::kErrorSuccess) {
    const platform::DriveSurvey survey = platform::SurveyDriveA(drive);
    // TRANSLATORS: drive A:'s folder on this computer.
    out << Fill(StaffText("drive A: %s"), {Shown(survey.folder)}) << "\n";
    if (access == platform::kErrorNotReady) {
      out << StaffText("disk: none") << "\n";
    } else {
      // TRANSLATORS: why the disk in drive A: cannot be read ("access denied").
      out << Fill(StaffText("disk: present, cannot be read: %s"),
                  {NotReadText(access, std::nullopt)})
          << "\n";
    }
    DiskNotUsable(survey, access, err);
    return 1;
  }
  out << Fill(StaffText("drive A: %s"), {Shown(HostPath(*fs, disk::kDiskRoot, ""))}) << "\n";
  out << StaffText("disk: present") << "\n";
  if (disk::RunTagExists(*fs)) {
    // TRANSLATORS: the tag's path on the disk, then its attributes and size.
    out << Fill(StaffText("run tag: %1$s (%2$s)"), {disk::kRunTagPath, TagDescription(*fs)})
        << "\n";
  } else {
    out << StaffText("run tag: none") << "\n";
  }
  return ReportLoginRecord(ReadDriveRecord(*fs), out, err) ? 0 : 1;
}

int ClearTagCommand(const platform::DriveA& drive, std::ostream& out, std::ostream& err) {
  const std::unique_ptr<platform::FileServices> fs = platform::MakeFileServices(drive);
  // One hold: the tag looked at is the tag removed.
  const platform::DriveHold hold(*fs);
  if (const platform::WinError access = hold.error(); access != platform::kErrorSuccess) {
    DiskNotUsable(platform::SurveyDriveA(drive), access, err);
    return 1;
  }
  if (!disk::RunTagExists(*fs)) {
    out << StaffText("no run tag on the disk") << "\n";
    return 0;
  }
  const std::string description = TagDescription(*fs);
  const platform::WinError removal = disk::RemoveRunTag(*fs);
  if (removal != platform::kErrorSuccess || disk::RunTagExists(*fs)) {
    // TRANSLATORS: the tag's attributes and size, then why it could not be removed.
    err << "exam-disk: " << Shown(HostPath(*fs, disk::kRunTagPath, "RUN.TAG")) << ": "
        << Fill(StaffText("run tag could not be removed (%1$s): %2$s"),
                {description, RefusalText(removal)})
        << "\n";
    return 1;
  }
  // TRANSLATORS: the tag's path on the disk, then its attributes and size.
  out << Fill(StaffText("removed %1$s (%2$s)"), {disk::kRunTagPath, description}) << "\n";
  return 0;
}

namespace {

// status and clear-tag take no arguments: drive A: is where the environment says.
int RunOnDriveA(std::string_view command, std::span<const std::string> args, const ToolIo& io,
                int (*run)(const platform::DriveA&, std::ostream&, std::ostream&)) {
  const auto parsed = ParseArguments(command, args, {});
  if (!parsed.ok()) return BadUsage(io.err, parsed.problem().text);
  if (parsed.value().help) return Usage(io.out);
  if (!parsed.value().operands.empty()) {
    // TRANSLATORS: the first value is the command (status, clear-tag, check), as typed.
    return BadUsage(io.err, Fill(StaffText("%s: unexpected argument '%s'"),
                                 {command, parsed.value().operands.front()}));
  }
  return run(platform::DriveA::FromEnvironment(), io.out, io.err);
}

}  // namespace

int StatusMain(std::span<const std::string> args, const ToolIo& io) {
  return RunOnDriveA("status", args, io, StatusCommand);
}

int ClearTagMain(std::span<const std::string> args, const ToolIo& io) {
  return RunOnDriveA("clear-tag", args, io, ClearTagCommand);
}

}  // namespace exam_disk
