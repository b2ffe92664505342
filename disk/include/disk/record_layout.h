#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace disk {

// The 16-bit XOR mask of every data cell, fixed at build time (EXAM_RECORD_MASK).
std::uint16_t RecordMask();

// The login record as cells of 4 bytes, little-endian: for each field, a length cell
// and one data cell per byte holding (byte XOR mask) in the lower 16 bits.
struct LoginFields {
  std::string ticket;
  std::string name;
  std::string paper_code;
  bool operator==(const LoginFields&) const = default;
};

std::vector<std::uint32_t> EncodeLoginRecord(std::string_view ticket, std::string_view name,
                                             std::string_view paper_code);

// The 4 bytes of one cell, least significant first.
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
