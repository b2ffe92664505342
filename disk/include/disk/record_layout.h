#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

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

// The bytes of the record file for these fields: for each field in turn, a length cell
// (its byte count) and one data cell per byte holding (byte XOR mask) in its lower 16 bits.
std::string LoginRecordBytes(std::string_view ticket, std::string_view name,
                             std::string_view paper_code);

// The kCellSize bytes of one cell, least significant first.
std::string CellBytes(std::uint32_t cell);

struct DecodeError {
  std::size_t offset;  // byte offset in the file where the record stops being valid
  std::string reason;  // English, for staff
};

// Decodes untrusted bytes. Never allocates or loops beyond what the file holds.
struct DecodeResult {
  std::optional<LoginFields> fields;
  std::optional<DecodeError> error;
};
DecodeResult DecodeLoginRecord(std::string_view file_bytes);

}  // namespace disk
