#include "exam_disk/commands/workbook.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string_view>

#include "exam_disk/rules/utf8.h"
#include "exam_disk/words/io_error_text.h"
#include "exam_disk/words/staff_text.h"
#include "platform/replacement_file.h"

namespace exam_disk {
namespace {

// A cell's text as the file format wants it: valid UTF-8 (a file name need not be), and
// "_xHHHH_", which readers take for an escaped character, escaped itself.
std::string CellText(std::string_view text) {
  std::string valid = ValidUtf8(text);
  std::string out;
  out.reserve(valid.size());
  for (std::size_t i = 0; i < valid.size(); ++i) {
    if (valid.compare(i, 2, "_x") == 0 && i + 6 < valid.size() && valid[i + 6] == '_' &&
        std::isxdigit(static_cast<unsigned char>(valid[i + 2])) &&
        std::isxdigit(static_cast<unsigned char>(valid[i + 3])) &&
        std::isxdigit(static_cast<unsigned char>(valid[i + 4])) &&
        std::isxdigit(static_cast<unsigned char>(valid[i + 5]))) {
      out += "_x005F";
    }
    out += valid[i];
  }
  return out;
}

struct WorkbookCloser {
  void operator()(lxw_workbook* workbook) const { (void)workbook_close(workbook); }
};

// One worksheet written row by row, in order (constant-memory mode).
class Sheet {
 public:
  Sheet(lxw_worksheet* sheet, lxw_format* heading, lxw_format* text)
      : sheet_(sheet), heading_(heading), text_(text) {}

  // Printing: landscape A4 fitted to the page width, the sheet's name at the top of each
  // page with the date, the page number at the foot, grid lines.
  void PageSetUp() {
    worksheet_set_landscape(sheet_);
    worksheet_set_paper(sheet_, kPaperA4);
    worksheet_fit_to_pages(sheet_, 1, 0);
    worksheet_gridlines(sheet_, LXW_SHOW_ALL_GRIDLINES);
    Check(worksheet_set_header(sheet_, "&C&A&R&D"));
    // TRANSLATORS: the printed page's footer: &P is the page's number and &N the number of
    // pages; keep both as they are.
    Check(worksheet_set_footer(sheet_, ("&C" + std::string(StaffText("page &P of &N"))).c_str()));
  }

  // A label and its number, in the first two columns of the next row.
  void Total(const char* label, std::size_t value) {
    Check(worksheet_write_string(sheet_, row_, 0, CellText(StaffText(label)).c_str(), text_));
    Check(worksheet_write_number(sheet_, row_, 1, static_cast<double>(value), nullptr));
    ++row_;
  }

  void Skip() { ++row_; }

  // The heading row, with each column's width (in characters), frozen above the rows,
  // printed on every page and with a filter over the rows that follow.
  void Headings(const std::vector<std::pair<const char*, double>>& columns) {
    heading_row_ = row_;
    for (std::size_t i = 0; i < columns.size(); ++i) {
      const auto column = static_cast<lxw_col_t>(i);
      (void)worksheet_set_column(sheet_, column, column, columns[i].second, text_);
      Check(worksheet_write_string(sheet_, row_, column,
                                   CellText(StaffText(columns[i].first)).c_str(), heading_));
    }
    columns_ = static_cast<lxw_col_t>(columns.size());
    worksheet_freeze_panes(sheet_, row_ + 1, 0);
    Check(worksheet_repeat_rows(sheet_, row_, row_));
    ++row_;
  }

  void Row(std::initializer_list<std::string_view> cells) {
    lxw_col_t column = 0;
    for (std::string_view cell : cells) {
      // Every cell is a string cell, whatever it looks like.
      if (!cell.empty()) {
        Check(worksheet_write_string(sheet_, row_, column, CellText(cell).c_str(), text_));
      }
      ++column;
    }
    ++row_;
  }

  void Finish() {
    if (columns_ > 0) {
      Check(worksheet_autofilter(sheet_, heading_row_, 0, std::max(row_, heading_row_ + 1) - 1,
                                 columns_ - 1));
    }
  }

  lxw_error error() const { return error_; }

 private:
  static constexpr std::uint8_t kPaperA4 = 9;

  void Check(lxw_error error) {
    if (error_ == LXW_NO_ERROR) error_ = error;
  }

  lxw_worksheet* sheet_;
  lxw_format* heading_;
  lxw_format* text_;
  lxw_row_t row_ = 0;
  lxw_row_t heading_row_ = 0;
  lxw_col_t columns_ = 0;
  lxw_error error_ = LXW_NO_ERROR;
};

std::string NotWrittenText(platform::WinError error) {
  if (error == platform::kErrorFileNotFound || error == platform::kErrorPathNotFound) {
    return StaffText("its folder does not exist");
  }
  if (error == platform::kErrorAccessDenied) return StaffText("access denied");
  return IoErrorStaffText(error);
}

std::string LibraryProblem(lxw_error error) {
  // TRANSLATORS: the value is the spreadsheet library's own reason, in English.
  return Fill(StaffText("the workbook could not be written (%s)"), {lxw_strerror(error)});
}

void WriteRecords(Sheet& sheet, const WorkbookContent& content) {
  sheet.PageSetUp();
  sheet.Headings({{N_("ticket number"), 14},
                  {N_("name"), 16},
                  {N_("paper code"), 12},
                  {N_("problem"), 60},
                  {N_("file"), 40}});
  for (std::size_t i = 0; i < content.records.size(); ++i) {
    const ReadRecord& record = content.records[i];
    const auto problem = content.record_problems.find(i);
    sheet.Row({record.text.ticket, record.text.name, record.text.paper_code,
               problem == content.record_problems.end() ? std::string_view() : problem->second,
               record.file});
  }
  for (const UndecodedFile& file : content.undecoded)
    sheet.Row({"", "", "", file.problem, file.file});
  sheet.Finish();
}

void WriteRosterCheck(Sheet& sheet, const RosterTotals& totals,
                      const std::vector<Finding>& findings) {
  sheet.PageSetUp();
  sheet.Total(N_("candidates on the roster"), totals.on_roster);
  sheet.Total(N_("collected"), totals.collected);
  sheet.Total(N_("missing"), totals.missing);
  sheet.Total(N_("records not on the roster"), totals.not_on_roster);
  sheet.Total(N_("names that differ"), totals.name_differs);
  sheet.Skip();
  sheet.Headings({{N_("finding"), 34},
                  {N_("ticket number"), 14},
                  {N_("name on the roster"), 16},
                  {N_("name in the record"), 16},
                  {N_("file"), 40}});
  for (const Finding& finding : findings) {
    sheet.Row({FindingText(finding.kind), finding.ticket, finding.roster_name, finding.record_name,
               finding.file});
  }
  sheet.Finish();
}

}  // namespace

std::optional<std::string> WriteWorkbook(const std::filesystem::path& path,
                                         const WorkbookContent& content) {
  platform::ReplacementFile file;
  if (const platform::WinError error = file.Create(path); error != platform::kErrorSuccess) {
    return NotWrittenText(error);
  }
  const std::string write_path = file.WritePath();
  lxw_workbook_options options{};
  options.constant_memory = LXW_TRUE;
  lxw_workbook* workbook = workbook_new_opt(write_path.c_str(), &options);
  if (workbook == nullptr) return LibraryProblem(LXW_ERROR_MEMORY_MALLOC_FAILED);
  std::unique_ptr<lxw_workbook, WorkbookCloser> closer(workbook);

  std::string title = CellText(StaffText("Login records"));
  lxw_doc_properties properties{};
  properties.title = title.data();
  properties.created = std::time(nullptr);
  lxw_error error = workbook_set_properties(workbook, &properties);

  lxw_format* heading = workbook_add_format(workbook);
  format_set_bold(heading);
  format_set_num_format(heading, "@");
  lxw_format* text = workbook_add_format(workbook);
  format_set_num_format(text, "@");  // typed into, a cell stays text

  lxw_worksheet* records_sheet =
      workbook_add_worksheet(workbook, CellText(StaffText("Records")).c_str());
  if (records_sheet == nullptr) return LibraryProblem(LXW_ERROR_MEMORY_MALLOC_FAILED);
  Sheet records(records_sheet, heading, text);
  WriteRecords(records, content);
  if (error == LXW_NO_ERROR) error = records.error();

  if (content.findings && content.totals) {
    lxw_worksheet* roster_sheet =
        workbook_add_worksheet(workbook, CellText(StaffText("Roster check")).c_str());
    if (roster_sheet == nullptr) return LibraryProblem(LXW_ERROR_MEMORY_MALLOC_FAILED);
    Sheet roster(roster_sheet, heading, text);
    WriteRosterCheck(roster, *content.totals, *content.findings);
    if (error == LXW_NO_ERROR) error = roster.error();
  }
  if (error != LXW_NO_ERROR) return LibraryProblem(error);

  error = workbook_close(closer.release());
  if (error != LXW_NO_ERROR) return LibraryProblem(error);
  if (const platform::WinError committed = file.Commit(); committed != platform::kErrorSuccess) {
    return NotWrittenText(committed);
  }
  return std::nullopt;
}

}  // namespace exam_disk
