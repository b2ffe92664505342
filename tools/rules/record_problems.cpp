/*
 * Puts a problem found while decoding a login record into words for staff, in three layers that
 * build on each other. ProblemReason says what is wrong in the file, ProblemText puts the offset
 * before it, and ProblemInWords leads with what that means for the record and adds the technical
 * text in brackets. Sentences that name a field come from TemplatesFor, so the kind of problem and
 * the field are chosen independently.
 */
#include <cstdio>

#include "exam_disk/rules/record_text.h"
#include "exam_disk/words/staff_text.h"

namespace exam_disk {
namespace {

using disk::RecordField;
using disk::RecordProblemKind;

std::string Hex(std::uint64_t value, const char* form) {
  char text[24];
  // The form must expect an unsigned long long, which the cast supplies whatever type uint64_t is
  // on the platform. Even 16 digits with 0x and the terminator fit in the 24 bytes.
  std::snprintf(text, sizeof text, form, static_cast<unsigned long long>(value));
  return text;
}

// The templates that name a field, one set per field: a sentence translates as a whole,
// never with a field's name put into it.
struct FieldTemplates {
  const char* ends_before_length_cell;  // no placeholder
  const char* length_beyond_file;       // %1$s the length, %2$s the cells that follow
  const char* upper_half_set;           // %1$s the cell
  const char* not_a_byte;               // %1$s the cell, %2$s its value unmasked
  const char* not_cp936;                // %1$s the first byte that is not code page 936
};

FieldTemplates TemplatesFor(RecordField field) {
  switch (field) {
    case RecordField::kTicket:
      return {
          StaffText("file ends before the length cell of the ticket number"),
          StaffText("length cell of the ticket number says %1$s bytes but only %2$s cells follow"),
          StaffText("data cell of the ticket number is %1$s: its upper 16 bits are not zero"),
          StaffText("data cell of the ticket number is %1$s: unmasked it is %2$s, not a byte"),
          StaffText("the ticket number is not valid code page 936 text (byte %1$s)")};
    case RecordField::kName:
      return {StaffText("file ends before the length cell of the name"),
              StaffText("length cell of the name says %1$s bytes but only %2$s cells follow"),
              StaffText("data cell of the name is %1$s: its upper 16 bits are not zero"),
              StaffText("data cell of the name is %1$s: unmasked it is %2$s, not a byte"),
              StaffText("the name is not valid code page 936 text (byte %1$s)")};
    case RecordField::kPaperCode:
      // The paper code shares the return after the switch, so the function gives a full set of
      // templates on every path, even for a value outside the enumerators.
      break;
  }
  return {StaffText("file ends before the length cell of the paper code"),
          StaffText("length cell of the paper code says %1$s bytes but only %2$s cells follow"),
          StaffText("data cell of the paper code is %1$s: its upper 16 bits are not zero"),
          StaffText("data cell of the paper code is %1$s: unmasked it is %2$s, not a byte"),
          StaffText("the paper code is not valid code page 936 text (byte %1$s)")};
}

}  // namespace

std::string ProblemReason(const disk::RecordProblem& problem) {
  // What the two numbers mean depends on the kind: for a length beyond the file they are the
  // stated length and the cells that follow, for a bad cell its raw and unmasked values. These
  // decimal forms serve the counts; cells and bytes are formatted as hex in their own cases.
  const std::string first = std::to_string(problem.first);
  const std::string second = std::to_string(problem.second);
  switch (problem.kind) {
    case RecordProblemKind::kEndsInsideCell:
      return Fill(StaffText("file ends inside a cell: %1$s bytes is not a multiple of %2$s"),
                  {first, std::to_string(disk::kCellSize)});
    case RecordProblemKind::kEndsBeforeLengthCell:
      return TemplatesFor(problem.field).ends_before_length_cell;
    case RecordProblemKind::kLengthBeyondFile:
      return Fill(TemplatesFor(problem.field).length_beyond_file, {first, second});
    case RecordProblemKind::kUpperHalfSet:
      // Padding to eight digits shows the upper half in full: 0x10041 appears as 0x00010041, where
      // the stray bit is easy to see.
      return Fill(TemplatesFor(problem.field).upper_half_set, {Hex(problem.first, "0x%08llX")});
    case RecordProblemKind::kNotAByte:
      return Fill(TemplatesFor(problem.field).not_a_byte,
                  {Hex(problem.first, "0x%08llX"), Hex(problem.second, "0x%08llX")});
    case RecordProblemKind::kBytesAfterPaperCode:
      return Fill(StaffText("%1$s bytes follow the paper code"), {first});
    case RecordProblemKind::kNotCp936:
      // The value is a single byte here, so two digits do: 255 appears as 0xFF.
      return Fill(TemplatesFor(problem.field).not_cp936, {Hex(problem.first, "0x%02llX")});
  }
  return first;
}

// An empty file whose first length cell is missing gives "offset 0: file ends before the length
// cell of the ticket number".
std::string ProblemText(const disk::RecordProblem& problem) {
  // TRANSLATORS: a byte offset in the record file, then what is wrong there.
  return Fill(StaffText("offset %1$s: %2$s"),
              {std::to_string(problem.offset), ProblemReason(problem)});
}

std::string ProblemInWords(const disk::RecordProblem& problem) {
  // Each kind has to set this before the end, as it is passed to Fill as text. A new kind
  // therefore needs a case in this switch as well as in ProblemReason.
  const char* meaning = nullptr;
  switch (problem.kind) {
    case RecordProblemKind::kEndsBeforeLengthCell:
      // Offset 0 means that not even the first length cell is there, so the record is called
      // empty. At a later offset something was written, and the case falls through to the
      // incomplete record.
      if (problem.offset == 0) {
        meaning = StaffText(
            "the record is empty: the login was cut short before anything was "
            "written");
        break;
      }
      [[fallthrough]];
    case RecordProblemKind::kEndsInsideCell:
    case RecordProblemKind::kLengthBeyondFile:
      meaning = StaffText(
          "the record is incomplete: the login was cut short, as when the "
          "stick is pulled out or the computer switched off while it is written");
      break;
    // With these kinds the file did not simply end too soon: it holds cells or bytes that do not
    // fit the format, so the text speaks of damage or change, not of a login cut short.
    case RecordProblemKind::kUpperHalfSet:
    case RecordProblemKind::kNotAByte:
    case RecordProblemKind::kBytesAfterPaperCode:
      meaning = StaffText(
          "this is not a record as exam-login writes it: the file was damaged or "
          "changed after the login");
      break;
    case RecordProblemKind::kNotCp936:
      meaning = StaffText(
          "the record holds bytes that are not Chinese (GBK) text: the file was "
          "damaged or changed after the login");
      break;
  }
  // TRANSLATORS: what a record's problem means, then where it goes wrong in the file
  // ("offset 48: ...").
  return Fill(StaffText("%1$s (%2$s)"), {meaning, ProblemText(problem)});
}

}  // namespace exam_disk
