/*
 * Words the decoder's problems as sentences for staff. Each function takes a template that has
 * been through StaffText and, where it has places, gives it to Fill with the values as text: sizes
 * and counts in decimal, cells in hexadecimal. Sentences that differ by field come from
 * TemplatesFor, and the order of the values must match the numbered places.
 */
#include "record_problems.h"

#include <cstdio>

#include "disk/staff_text.h"

namespace disk::record_problems {
namespace {

std::string Hex(std::uint32_t value) {
  // The prefix, eight digits and the terminator take 11 of the 16 chars; 0x1A becomes 0x0000001A.
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", value);
  return text;
}

// The templates that name a field, one set per field: a sentence translates as a whole,
// never with a field's name put into it.
struct FieldTemplates {
  std::string ends_before_length_cell;  // no placeholder
  std::string length_beyond_file;       // %1$s the length, %2$s the cells that follow
  std::string upper_half_set;           // %1$s the cell
  std::string not_a_byte;               // %1$s the cell, %2$s its value unmasked
};

// Builds all four sentences of the field on each call, though each caller uses one.
FieldTemplates TemplatesFor(RecordField field) {
  switch (field) {
    case RecordField::kTicket:
      return {
          StaffText("file ends before the length cell of the ticket number"),
          StaffText("length cell of the ticket number says %1$s bytes but only %2$s cells follow"),
          StaffText("data cell of the ticket number is %1$s: its upper 16 bits are not zero"),
          StaffText("data cell of the ticket number is %1$s: unmasked it is %2$s, not a byte")};
    case RecordField::kName:
      return {StaffText("file ends before the length cell of the name"),
              StaffText("length cell of the name says %1$s bytes but only %2$s cells follow"),
              StaffText("data cell of the name is %1$s: its upper 16 bits are not zero"),
              StaffText("data cell of the name is %1$s: unmasked it is %2$s, not a byte")};
    // Leaves the switch for the return below, which also serves a value outside the enum. A new
    // field needs its own case, or staff would read about the paper code.
    case RecordField::kPaperCode:
      break;
  }
  return {StaffText("file ends before the length cell of the paper code"),
          StaffText("length cell of the paper code says %1$s bytes but only %2$s cells follow"),
          StaffText("data cell of the paper code is %1$s: its upper 16 bits are not zero"),
          StaffText("data cell of the paper code is %1$s: unmasked it is %2$s, not a byte")};
}

}  // namespace

std::string EndsInsideCell(std::size_t file_size) {
  return Fill(StaffText("file ends inside a cell: %1$s bytes is not a multiple of %2$s"),
              {std::to_string(file_size), std::to_string(kCellSize)});
}

std::string EndsBeforeLengthCell(RecordField field) {
  return TemplatesFor(field).ends_before_length_cell;
}

std::string LengthBeyondFile(RecordField field, std::uint32_t length, std::size_t cells_left) {
  return Fill(TemplatesFor(field).length_beyond_file,
              {std::to_string(length), std::to_string(cells_left)});
}

std::string UpperHalfSet(RecordField field, std::uint32_t cell) {
  return Fill(TemplatesFor(field).upper_half_set, {Hex(cell)});
}

std::string NotAByte(RecordField field, std::uint32_t cell, std::uint32_t unmasked) {
  return Fill(TemplatesFor(field).not_a_byte, {Hex(cell), Hex(unmasked)});
}

// From the decoder, count is a multiple of kCellSize, since a file ending inside a cell is refused
// first.
std::string BytesAfterPaperCode(std::size_t count) {
  return Fill(StaffText("%1$s bytes follow the paper code"), {std::to_string(count)});
}

}  // namespace disk::record_problems
