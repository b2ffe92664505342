#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "exam_disk/rules/record_text.h"
#include "exam_disk/rules/roster_check.h"

namespace exam_disk {

// The most characters a spreadsheet cell holds.
inline constexpr std::size_t kMaxCellCharacters = 32767;

// A file that did not decode, with its problem in a clerk's words.
struct UndecodedFile {
  std::string file;
  std::string problem;
};

// What the workbook holds, in the order it is written: the records sheet's rows sorted
// by ticket number, then the files that did not decode; the roster sheet.
struct WorkbookContent {
  std::vector<ReadRecord> records;
  // The problem of a record's row (a field too long for its cell), by its index.
  std::map<std::size_t, std::string> record_problems;
  std::vector<UndecodedFile> undecoded;
  // The roster sheet's totals and rows; no such sheet without a roster.
  std::optional<RosterTotals> totals;
  std::optional<std::vector<Finding>> findings;
};

// Writes the workbook for the marking side to path, replacing what is there whole or not
// at all, in libxlsxwriter's constant-memory mode (each row goes to the file as it is
// written, so rows come in order). The records sheet has a heading row (ticket number,
// name, paper code, problem, file) and one row per file; the roster sheet its totals and
// then one row per finding. Every cell but a total is a text cell (ticket numbers and
// paper codes keep their leading zeros, and a text that starts with "=" stays text, never
// a formula); headings and findings are in the staff's language. Each sheet prints
// landscape on A4, fitted to the page width, its heading row on every page, its name in
// the page header and the page number in the footer. Each field must fit in a cell
// (kMaxCellCharacters). Returns why the workbook was not written, in the staff's
// language, or nullopt.
std::optional<std::string> WriteWorkbook(const std::filesystem::path& path,
                                         const WorkbookContent& content);

}  // namespace exam_disk
