#pragma once

#include <string>
#include <string_view>

#include "disk/record_layout.h"

namespace exam_disk {

// A login record's three fields converted from code page 936 to UTF-8.
struct RecordText {
  std::string ticket;
  std::string name;
  std::string paper_code;
};

using TextResult = disk::Result<RecordText, disk::RecordProblem>;

// Converts a decoded record's fields to UTF-8. A field that is not valid code page 936
// gives the file offset of the data cell holding its first bad byte.
TextResult FieldsToUtf8(const disk::DecodedRecord& record);

// Decodes the bytes of a record file and converts its fields, in one step.
TextResult ReadRecordText(std::string_view file_bytes);

// Why a record is not valid, in the staff's language: "2 bytes follow the paper code".
std::string ProblemReason(const disk::RecordProblem& problem);

// Where a record goes wrong and why, in the staff's language: "offset 80: 2 bytes follow
// the paper code".
std::string ProblemText(const disk::RecordProblem& problem);

// What a record's problem means, for a clerk, with ProblemText's detail after it: "the
// record is incomplete: the login was cut short, ... (offset 48: ...)".
std::string ProblemInWords(const disk::RecordProblem& problem);

enum class LineFormat { kTsv, kJson };

// One output line (ending in "\n") for the record found in `file`:
// TSV: file, ticket, name, paper code separated by tabs, each escaped with EscapeTsv;
// JSON: {"file":…,"ticket":…,"name":…,"paper_code":…}.
std::string FormatRecordLine(std::string_view file, const RecordText& text, LineFormat format);

// Backslash, tab, line feed and carriage return become \\ \t \n \r; other control bytes
// (0x00-0x1F, 0x7F) become \xNN. Other bytes pass unchanged, so no line break or tab is
// left in the result.
std::string EscapeTsv(std::string_view text);

// The body of a JSON string (without the quotes). Bytes that are not valid UTF-8 (only
// possible in file names) become U+FFFD, so the output is always valid JSON.
std::string EscapeJson(std::string_view text);

}  // namespace exam_disk
