/*
 * Encodes three strings as a login record and decodes such a record back. For each field in turn
 * the record holds a length cell and then one cell per byte, low byte first. Data cells are XORed
 * with the mask while length cells stay plain. LoginRecordBytes and DecodeLoginRecord mirror each
 * other, so a change to the layout or field order must reach both.
 */
#include "disk/record_layout.h"

#include <array>

#include "disk/record_mask.h"

namespace disk {

namespace {

constexpr std::array<std::string LoginFields::*, kRecordFields.size()> kFieldMembers = {
    &LoginFields::ticket, &LoginFields::name, &LoginFields::paper_code};

std::uint32_t CellAt(std::string_view bytes, std::size_t offset) {
  std::uint32_t cell = 0;
  for (std::size_t i = 0; i < kCellSize; ++i) {
    // Going through unsigned char keeps a byte from 0x80 up from sign-extending over the cell's
    // higher bits.
    cell |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[offset + i])) << (8 * i);
  }
  return cell;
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
      // Where char is signed, 0xD5 without the unsigned char cast would be masked as 0xFFD5, and
      // the decoder would refuse the cell as kNotAByte.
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
  // Whole cells from here on let CellAt read without a bounds check of its own; a 30-byte file is
  // refused with offset 28.
  if (size % kCellSize != 0) {
    return RecordProblem{.offset = size - size % kCellSize,
                         .kind = RecordProblemKind::kEndsInsideCell,
                         .first = size};
  }
  const std::uint32_t mask = RecordMask();
  DecodedRecord record;
  std::size_t offset = 0;
  for (const RecordField field : kRecordFields) {
    // Must come before the read: with no bytes left, cells_left below would also wrap round from 0
    // - 1.
    if (offset == size) {
      return RecordProblem{
          .offset = offset, .kind = RecordProblemKind::kEndsBeforeLengthCell, .field = field};
    }
    const std::uint32_t length = CellAt(file_bytes, offset);
    const std::size_t cells_left = (size - offset) / kCellSize - 1;
    // The length cell itself is not counted: 12 bytes from offset leave 2 cells, so a length of 3
    // is refused before it can size the reserve or run the loop past the end.
    if (length > cells_left) {
      return RecordProblem{.offset = offset,
                           .kind = RecordProblemKind::kLengthBeyondFile,
                           .field = field,
                           .first = length,
                           .second = cells_left};
    }
    FieldPlace& place = record.places[FieldIndex(field)];
    place.length_offset = offset;
    offset += kCellSize;
    place.data_offset = offset;
    std::string& text = FieldBytes(record.fields, field);
    text.reserve(length);
    for (std::uint32_t i = 0; i < length; ++i, offset += kCellSize) {
      const std::uint32_t cell = CellAt(file_bytes, offset);
      // The mask has only 16 bits, so the upper half is checked on the cell as stored.
      if ((cell >> 16) != 0) {
        return RecordProblem{.offset = offset,
                             .kind = RecordProblemKind::kUpperHalfSet,
                             .field = field,
                             .first = cell};
      }
      const std::uint32_t byte = cell ^ mask;
      if (byte > 0xFFu) {
        return RecordProblem{.offset = offset,
                             .kind = RecordProblemKind::kNotAByte,
                             .field = field,
                             .first = cell,
                             .second = byte};
      }
      text.push_back(static_cast<char>(byte));
    }
  }
  if (offset != size) {
    return RecordProblem{
        .offset = offset, .kind = RecordProblemKind::kBytesAfterPaperCode, .first = size - offset};
  }
  return record;
}

}  // namespace disk
