#pragma once

#include <cstdint>
#include <string>

namespace exam_disk {

// DOS attribute bits as words in the staff's language, in bit order: "read-only hidden
// system"; "normal" for none; unknown bits in hex.
std::string AttributeNames(std::uint32_t attributes);

}  // namespace exam_disk
