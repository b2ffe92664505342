#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "disk/result.h"

namespace disk {

// The login record is made of cells of this many bytes, an unsigned 32-bit value each,
// least significant byte first.
inline constexpr std::size_t kCellSize = 4;

// The 16-bit XOR mask of every data cell, fixed at build time (EXAM_RECORD_MASK).
std::uint16_t RecordMask();

// The login record's three fields, code page 936 byte strings.
struct LoginFields {
  std::string ticket;
  std::string name;
  std::string paper_code;
  bool operator==(const LoginFields&) const = default;
};

// The fields in the order the file holds them.
enum class RecordField { kTicket, kName, kPaperCode };
inline constexpr std::array<RecordField, 3> kRecordFields = {
    RecordField::kTicket, RecordField::kName, RecordField::kPaperCode};
constexpr std::size_t FieldIndex(RecordField field) { return static_cast<std::size_t>(field); }

// The member of `fields` that `field` names.
const std::string& FieldBytes(const LoginFields& fields, RecordField field);
std::string& FieldBytes(LoginFields& fields, RecordField field);

// The bytes of the record file for these fields: for each field in turn, a length cell
// (its byte count) and one data cell per byte holding (byte XOR mask) in its lower 16 bits.
std::string LoginRecordBytes(std::string_view ticket, std::string_view name,
                             std::string_view paper_code);

// The kCellSize bytes of one cell, least significant first.
std::string CellBytes(std::uint32_t cell);

// Where a field lies in a record file: its length cell, then one data cell per byte.
struct FieldPlace {
  std::size_t length_offset = 0;
  std::size_t data_offset = 0;  // its first data cell; for an empty field, the next cell

  // The offset of the data cell that holds the field's byte at `index`.
  std::size_t DataCellOffset(std::size_t index) const { return data_offset + kCellSize * index; }
  bool operator==(const FieldPlace&) const = default;
};

// A record that decoded, with where each of its fields lies in the file.
struct DecodedRecord {
  LoginFields fields;
  std::array<FieldPlace, kRecordFields.size()> places;  // in file order

  const FieldPlace& PlaceOf(RecordField field) const { return places[FieldIndex(field)]; }
};

// Why a record file stops being usable. Each kind names the values it comes with; the
// words for people are made where they are shown (exam-disk).
enum class RecordProblemKind {
  kEndsInsideCell,        // first: the file's size in bytes
  kEndsBeforeLengthCell,  // field: whose length cell is missing
  kLengthBeyondFile,      // field; first: its length; second: the cells that follow
  kUpperHalfSet,          // field; first: the data cell
  kNotAByte,              // field; first: the data cell; second: its value unmasked
  kBytesAfterPaperCode,   // first: how many bytes follow the last field
  // Found where the fields are turned into text, not by the decoder, which takes any
  // byte: field; first: the first byte that is not code page 936.
  kNotCp936,
};

// Where a record file stops being usable, and why.
struct RecordProblem {
  std::size_t offset = 0;  // byte offset in the file
  RecordProblemKind kind = RecordProblemKind::kEndsInsideCell;
  RecordField field = RecordField::kTicket;  // for the kinds that concern one field
  std::uint64_t first = 0;
  std::uint64_t second = 0;
  bool operator==(const RecordProblem&) const = default;
};

using DecodeResult = Result<DecodedRecord, RecordProblem>;

// Decodes untrusted bytes. Never allocates or loops beyond what the file holds.
DecodeResult DecodeLoginRecord(std::string_view file_bytes);

}  // namespace disk
