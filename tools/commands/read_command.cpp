#include <algorithm>
#include <array>
#include <filesystem>
#include <string_view>
#include <tuple>

#include "exam_disk/commands/commands.h"
#include "exam_disk/commands/workbook.h"
#include "exam_disk/probes/collection_folder.h"
#include "exam_disk/probes/host_file_facts.h"
#include "exam_disk/probes/record_file.h"
#include "exam_disk/probes/roster_file.h"
#include "exam_disk/rules/roster.h"
#include "exam_disk/rules/roster_check.h"
#include "exam_disk/rules/utf8.h"
#include "exam_disk/words/staff_text.h"
#include "platform/ascii_case.h"

namespace exam_disk {
namespace {

// Why a file gave no record: where it goes wrong (stderr, for whoever looks into it) and
// what that means, in a clerk's words (the workbook).
struct FileProblem {
  std::string detail;
  std::string words;
};
using FileRead = disk::Result<RecordText, FileProblem>;

FileRead DecodeFile(const FileContent& content) {
  if (!content.ok()) return FileProblem{content.problem().reason, content.problem().reason};
  TextResult text = ReadRecordText(content.value());
  if (!text.ok()) return FileProblem{ProblemText(text.problem()), ProblemInWords(text.problem())};
  return std::move(text).value();
}

void Report(std::ostream& err, std::string_view file, std::string_view problem) {
  err << "exam-disk: " << EscapeTsv(file) << ": " << problem << "\n";
}

// Calls visit(file, content) for each file the operands name, in order: a file as it is,
// a folder as the collection it holds (its records in name order, each read relative to
// the folder). A folder that cannot be listed or holds no record is reported on err and
// sets status to 1. visit returns false to stop.
template <typename Visit>
void ForEachRecordFile(const std::vector<std::string>& operands, std::ostream& err, int& status,
                       Visit visit) {
  for (const std::string& operand : operands) {
    const FileContent content = ReadHostRecordFile(operand);
    if (content.ok() || content.problem().kind != platform::EntryKind::kFolder) {
      if (!visit(operand, content)) return;
      continue;
    }
    auto folder = CollectionFolder::Open(operand, false);
    std::vector<std::string> names;
    const platform::WinError listed =
        folder.ok() ? folder.value().RecordNames(names) : folder.problem();
    if (listed != platform::kErrorSuccess || names.empty()) {
      Report(err, operand,
             listed != platform::kErrorSuccess
                 ? NotReadText(listed, platform::EntryKind::kFolder)
                 : std::string(StaffText("a folder without login records (*.nam)")));
      status = 1;
      continue;
    }
    for (const std::string& name : names) {
      std::string bytes;
      const platform::WinError error = folder.value().Read(name, bytes);
      const FileContent file_content =
          error == platform::kErrorSuccess
              ? FileContent(std::move(bytes))
              : FileContent(ReadProblem{NotReadText(error, std::nullopt), error, std::nullopt});
      if (!visit((std::filesystem::path(operand) / name).string(), file_content)) return;
    }
  }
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

bool EndsWithXlsx(std::string_view name) {
  constexpr std::string_view kSuffix = ".xlsx";
  return name.size() > kSuffix.size() &&
         platform::EqualIgnoringAsciiCase(name.substr(name.size() - kSuffix.size()), kSuffix);
}

constexpr std::string_view kZipSignature = "PK\x03\x04";

// Why the workbook may not be written where it is asked for, in the staff's language;
// nullopt when it may. A workbook only ever replaces a workbook, never the roster.
// `there` is what is at that place now.
std::optional<std::string> WorkbookRefusal(const std::string& output,
                                           const std::optional<HostFileFacts>& there,
                                           const std::optional<std::string>& roster) {
  const std::string shown = EscapeTsv(output);
  if (!EndsWithXlsx(std::filesystem::path(output).filename().string())) {
    return Fill(StaffText("read: the workbook's name must end in .xlsx: %s"), {shown});
  }
  const std::filesystem::path folder = std::filesystem::path(output).parent_path();
  if (!HostFolderExists(folder.empty() ? "." : folder.string())) {
    return Fill(StaffText("read: the workbook's folder does not exist: %s"), {shown});
  }
  if (!there) return std::nullopt;
  if (!there->regular || there->head != kZipSignature) {
    return Fill(StaffText("read: %s is there and is not a workbook; it is left as it is"), {shown});
  }
  if (roster && SameFile(*roster, *there)) {
    return Fill(StaffText("read: the workbook %s is the roster; it is left as it is"), {shown});
  }
  return std::nullopt;
}

// Whether an input may be the workbook itself (a link to it, or the same file by another
// name): only a file too large for a record, or one that begins as a workbook does, can
// be; only those are looked at again.
bool IsTheWorkbook(const std::string& file, const FileContent& content,
                   const std::optional<HostFileFacts>& workbook) {
  if (!workbook) return false;
  const bool may_be = content.ok() ? content.value().starts_with(kZipSignature)
                                   : content.problem().error == platform::kErrorFileTooLarge;
  return may_be && SameFile(file, *workbook);
}

// Reads every file into the workbook's content: the records sorted by ticket number (then
// file), the others by file. Why a file gave no record goes to reports, for stderr. Stops
// with the name of an input that is the workbook itself.
std::optional<std::string> ReadForWorkbook(
    const std::vector<std::string>& operands, const std::optional<HostFileFacts>& workbook,
    WorkbookContent& content, std::vector<std::pair<std::string, std::string>>& reports,
    std::ostream& err, int& status) {
  std::optional<std::string> workbook_input;
  ForEachRecordFile(operands, err, status, [&](const std::string& file, const FileContent& bytes) {
    if (IsTheWorkbook(file, bytes, workbook)) {
      workbook_input = file;
      return false;
    }
    FileRead read = DecodeFile(bytes);
    if (read.ok()) {
      content.records.push_back({file, std::move(read).value()});
    } else {
      reports.emplace_back(file, read.problem().detail);
      content.undecoded.push_back({file, read.problem().words});
    }
    return true;
  });
  if (workbook_input) return workbook_input;
  std::sort(content.records.begin(), content.records.end(),
            [](const ReadRecord& a, const ReadRecord& b) {
              return std::tie(a.text.ticket, a.file) < std::tie(b.text.ticket, b.file);
            });
  std::sort(content.undecoded.begin(), content.undecoded.end(),
            [](const UndecodedFile& a, const UndecodedFile& b) { return a.file < b.file; });
  // A field too long for a cell is left out of both sheets; its ticket number still
  // counts against the roster.
  for (std::size_t i = 0; i < content.records.size(); ++i) {
    std::string problem = FitToCells(content.records[i].text);
    if (problem.empty()) continue;
    reports.emplace_back(content.records[i].file, problem);
    content.record_problems.emplace(i, std::move(problem));
  }
  return std::nullopt;
}

}  // namespace

int ReadCommand(const std::vector<std::string>& operands, LineFormat format, std::ostream& out,
                std::ostream& err) {
  int status = 0;
  ForEachRecordFile(operands, err, status, [&](const std::string& file, const FileContent& bytes) {
    const FileRead read = DecodeFile(bytes);
    if (read.ok()) {
      out << FormatRecordLine(file, read.value(), format);
    } else {
      Report(err, file, read.problem().detail);
      status = 1;
    }
    return true;
  });
  return status;
}

int ReadToWorkbookCommand(const std::vector<std::string>& operands, const WorkbookRequest& request,
                          std::ostream& out, std::ostream& err) {
  const std::optional<HostFileFacts> there = LookAtHostFile(request.output, kZipSignature.size());
  if (const auto refusal = WorkbookRefusal(request.output, there, request.roster)) {
    return BadUsage(err, *refusal);
  }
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
  std::vector<std::pair<std::string, std::string>> reports;
  if (const auto input = ReadForWorkbook(operands, there, content, reports, err, status)) {
    // TRANSLATORS: the workbook named with --xlsx, then the input file it is.
    return BadUsage(err, Fill(StaffText("read: the workbook %1$s is the input %2$s; it is left "
                                        "as it is"),
                              {EscapeTsv(request.output), EscapeTsv(*input)}));
  }
  for (const auto& [file, problem] : reports) Report(err, file, problem);
  if (!reports.empty()) status = 1;
  if (roster) {
    content.findings = CheckAgainstRoster(*roster, content.records);
    content.totals = CountRosterTotals(*roster, *content.findings);
    if (!content.findings->empty()) status = 1;
  }

  if (const auto problem = WriteWorkbook(request.output, content)) {
    Report(err, request.output, *problem);
    return 1;
  }
  out << Fill(StaffText("workbook: %s"), {EscapeTsv(request.output)}) << '\n'
      << Fill(StaffText("records: %s"), {std::to_string(content.records.size())}) << '\n'
      << Fill(StaffText("files that did not decode: %s"),
              {std::to_string(content.undecoded.size())})
      << '\n';
  if (content.findings) {
    out << Fill(StaffText("roster findings: %s"), {std::to_string(content.findings->size())})
        << '\n';
  }
  return status;
}

int ReadMain(std::span<const std::string> args, const ToolIo& io) {
  // TRANSLATORS: the value is the option, --xlsx or --roster.
  static constexpr const char* kNeedsFile = N_("read: %s needs a file name");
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
