#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "exam_disk/rules/record_text.h"
#include "exam_disk/rules/roster_check.h"

namespace exam_disk {

// The most characters a spreadsheet cell holds.
inline constexpr std::size_t kMaxCellCharacters = 32767;

// One row of the records sheet: a record's fields, or the problem of a file that did not
// decode (problem not empty, fields empty).
struct RecordRow {
  std::string file;
  RecordText text;
  std::string problem;
};

struct WorkbookContent {
  std::vector<RecordRow> records;
  // The roster sheet's rows; no such sheet without a roster.
  std::optional<std::vector<Finding>> findings;
};

// Writes the workbook for the marking side to path, replacing what is there whole or not
// at all. The records sheet has a heading row (file, ticket number, name, paper code,
// problem) and one row per file; the roster sheet one row per finding. Every cell is a
// text cell (ticket numbers and paper codes keep their leading zeros, and a text that
// starts with "=" stays text, never a formula); headings and findings are in the staff's
// language. Each field must fit in a cell (kMaxCellCharacters). Returns why the workbook
// was not written, in the staff's language, or nullopt.
std::optional<std::string> WriteWorkbook(const std::filesystem::path& path,
                                         const WorkbookContent& content);

}  // namespace exam_disk
