#include <array>
#include <string_view>

#include "exam_disk/commands/commands.h"
#include "exam_disk/commands/workbook.h"
#include "exam_disk/probes/record_file.h"
#include "exam_disk/probes/roster_file.h"
#include "exam_disk/rules/roster.h"
#include "exam_disk/rules/roster_check.h"
#include "exam_disk/rules/utf8.h"
#include "exam_disk/words/staff_text.h"
#include "platform/host_files.h"

namespace exam_disk {
namespace {

// A file's record as text, or why it did not decode, in the staff's language.
using FileRead = disk::Result<RecordText, std::string>;

FileRead ReadOneFile(const std::string& file) {
  const FileContent content = ReadHostRecordFile(file);
  if (!content.ok()) return content.problem().reason;
  const TextResult text = ReadRecordText(content.value());
  if (!text.ok()) return ProblemText(text.problem());
  return text.value();
}

void Report(std::ostream& err, std::string_view file, std::string_view problem) {
  err << "exam-disk: " << EscapeTsv(file) << ": " << problem << "\n";
}

// A field too long for a spreadsheet cell is left out of the row: why, in the staff's
// language, or empty when every field fits.
std::string FitToCells(RecordText& text) {
  const std::string limit = std::to_string(kMaxCellCharacters);
  if (Utf8Characters(text.name) > kMaxCellCharacters) {
    text.name.clear();
    return Fill(StaffText("the name is longer than a spreadsheet cell holds (%s characters)"),
                {limit});
  }
  if (Utf8Characters(text.paper_code) > kMaxCellCharacters) {
    text.paper_code.clear();
    return Fill(StaffText("the paper code is longer than a spreadsheet cell holds (%s characters)"),
                {limit});
  }
  return {};
}

}  // namespace

int ReadCommand(const std::vector<std::string>& files, LineFormat format, std::ostream& out,
                std::ostream& err) {
  int status = 0;
  for (const std::string& file : files) {
    const FileRead read = ReadOneFile(file);
    if (!read.ok()) {
      Report(err, file, read.problem());
      status = 1;
      continue;
    }
    out << FormatRecordLine(file, read.value(), format);
  }
  return status;
}

int ReadToWorkbookCommand(const std::vector<std::string>& files, const WorkbookRequest& request,
                          std::ostream& out, std::ostream& err) {
  std::optional<std::vector<RosterEntry>> roster;
  if (request.roster) {
    RosterFileResult read = ReadRosterFile(*request.roster);
    if (!read.ok()) {
      Report(err, *request.roster, read.problem());
      return 1;
    }
    roster = std::move(read).value();
  }

  int status = 0;
  WorkbookContent content;
  std::vector<ReadRecord> decoded;
  std::size_t not_decoded = 0;
  for (const std::string& file : files) {
    FileRead read = ReadOneFile(file);
    if (!read.ok()) {
      Report(err, file, read.problem());
      status = 1;
      ++not_decoded;
      content.records.push_back({file, {}, read.problem()});
      continue;
    }
    // A field too long for a cell is left out of both sheets; its ticket number still
    // counts against the roster.
    RecordText text = std::move(read).value();
    std::string problem = FitToCells(text);
    if (!problem.empty()) {
      Report(err, file, problem);
      status = 1;
    }
    decoded.push_back({file, text});
    content.records.push_back({file, std::move(text), std::move(problem)});
  }
  if (roster) {
    content.findings = CheckAgainstRoster(*roster, decoded);
    if (!content.findings->empty()) status = 1;
  }

  if (const auto problem = WriteWorkbook(request.output, content)) {
    Report(err, request.output, *problem);
    return 1;
  }
  out << Fill(StaffText("workbook: %s"), {EscapeTsv(request.output)}) << '\n'
      << Fill(StaffText("records: %s"), {std::to_string(decoded.size())}) << '\n'
      << Fill(StaffText("files that did not decode: %s"), {std::to_string(not_decoded)}) << '\n';
  if (content.findings) {
    out << Fill(StaffText("roster findings: %s"), {std::to_string(content.findings->size())})
        << '\n';
  }
  return status;
}

int ReadMain(std::span<const std::string> args, const ToolIo& io) {
  // TRANSLATORS: the value is the option, --xlsx or --roster.
  static const char* const kNeedsFile = N_("read: %s needs a file name");
  static constexpr std::array<OptionSpec, 3> kOptions = {
      {{"--json"}, {"--xlsx", kNeedsFile}, {"--roster", kNeedsFile}}};
  const auto parsed = ParseArguments("read", args, kOptions);
  if (!parsed.ok()) return BadUsage(io.err, parsed.problem().text);
  const Arguments& given = parsed.value();
  if (given.help) return Usage(io.out);
  if (given.operands.empty()) return BadUsage(io.err, StaffText("read: no FILE given"));
  const bool json = given.Has("--json");
  const std::optional<std::string> xlsx = given.Value("--xlsx");
  const std::optional<std::string> roster = given.Value("--roster");
  if (json && xlsx) {
    return BadUsage(io.err, StaffText("read: --json and --xlsx do not go together"));
  }
  if (roster && !xlsx) return BadUsage(io.err, StaffText("read: --roster needs --xlsx"));
  if (xlsx) return ReadToWorkbookCommand(given.operands, {*xlsx, roster}, io.out, io.err);
  return ReadCommand(given.operands, json ? LineFormat::kJson : LineFormat::kTsv, io.out, io.err);
}

}  // namespace exam_disk
