#include "disk/record_layout.h"

#include <array>
#include <cstdio>

#include "disk/record_mask.h"

namespace disk {

namespace {

constexpr std::array<const char*, kRecordFields.size()> kFieldNames = {"ticket number", "name",
                                                                       "paper code"};
constexpr std::array<std::string LoginFields::*, kRecordFields.size()> kFieldMembers = {
    &LoginFields::ticket, &LoginFields::name, &LoginFields::paper_code};

std::uint32_t CellAt(std::string_view bytes, std::size_t offset) {
  std::uint32_t cell = 0;
  for (std::size_t i = 0; i < kCellSize; ++i) {
    cell |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[offset + i])) << (8 * i);
  }
  return cell;
}

std::string Hex(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", value);
  return text;
}

RecordProblem Fail(std::size_t offset, std::string reason) {
  return RecordProblem{offset, std::move(reason)};
}

}  // namespace

std::uint16_t RecordMask() { return detail::kRecordMask; }

const std::string& FieldBytes(const LoginFields& fields, RecordField field) {
  return fields.*kFieldMembers[FieldIndex(field)];
}

std::string& FieldBytes(LoginFields& fields, RecordField field) {
  return fields.*kFieldMembers[FieldIndex(field)];
}

std::string LoginRecordBytes(std::string_view ticket, std::string_view name,
                             std::string_view paper_code) {
  const std::uint32_t mask = RecordMask();
  std::string bytes;
  bytes.reserve(kCellSize * (3 + ticket.size() + name.size() + paper_code.size()));
  for (std::string_view field : {ticket, name, paper_code}) {
    bytes += CellBytes(static_cast<std::uint32_t>(field.size()));
    for (char c : field) {
      bytes += CellBytes((static_cast<unsigned char>(c) ^ mask) & 0xFFFFu);
    }
  }
  return bytes;
}

std::string CellBytes(std::uint32_t cell) {
  std::string bytes(kCellSize, '\0');
  for (std::size_t i = 0; i < kCellSize; ++i) {
    bytes[i] = static_cast<char>((cell >> (8 * i)) & 0xFFu);
  }
  return bytes;
}

DecodeResult DecodeLoginRecord(std::string_view file_bytes) {
  const std::size_t size = file_bytes.size();
  if (size % kCellSize != 0) {
    return Fail(size - size % kCellSize, "file ends inside a cell: " + std::to_string(size) +
                                             " bytes is not a multiple of 4");
  }
  const std::uint32_t mask = RecordMask();
  DecodedRecord record;
  std::size_t offset = 0;
  for (const RecordField field : kRecordFields) {
    const char* field_name = kFieldNames[FieldIndex(field)];
    if (offset == size) {
      return Fail(offset, std::string("file ends before the length cell of the ") + field_name);
    }
    const std::uint32_t length = CellAt(file_bytes, offset);
    const std::size_t cells_left = (size - offset) / kCellSize - 1;
    if (length > cells_left) {
      return Fail(offset, std::string("length cell of the ") + field_name + " says " +
                              std::to_string(length) + " bytes but only " +
                              std::to_string(cells_left) + " cells follow");
    }
    FieldPlace& place = record.places[FieldIndex(field)];
    place.length_offset = offset;
    offset += kCellSize;
    place.data_offset = offset;
    std::string& text = FieldBytes(record.fields, field);
    text.reserve(length);
    for (std::uint32_t i = 0; i < length; ++i, offset += kCellSize) {
      const std::uint32_t cell = CellAt(file_bytes, offset);
      if ((cell >> 16) != 0) {
        return Fail(offset, std::string("data cell of the ") + field_name + " is " + Hex(cell) +
                                ": its upper 16 bits are not zero");
      }
      const std::uint32_t byte = cell ^ mask;
      if (byte > 0xFFu) {
        return Fail(offset, std::string("data cell of the ") + field_name + " is " + Hex(cell) +
                                ": unmasked it is " + Hex(byte) + ", not a byte");
      }
      text.push_back(static_cast<char>(byte));
    }
  }
  if (offset != size) {
    return Fail(offset, std::to_string(size - offset) + " bytes follow the paper code");
  }
  return record;
}

}  // namespace disk
