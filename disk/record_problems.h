#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "disk/record_layout.h"

// The reasons the record decoder gives staff, one whole-sentence template each.
namespace disk::record_problems {

std::string EndsInsideCell(std::size_t file_size);
std::string EndsBeforeLengthCell(RecordField field);
std::string LengthBeyondFile(RecordField field, std::uint32_t length, std::size_t cells_left);
std::string UpperHalfSet(RecordField field, std::uint32_t cell);
std::string NotAByte(RecordField field, std::uint32_t cell, std::uint32_t unmasked);
std::string BytesAfterPaperCode(std::size_t count);

}  // namespace disk::record_problems
