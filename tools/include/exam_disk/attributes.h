#pragma once

#include <cstdint>
#include <string>

namespace exam_disk {

// DOS attribute bits as words, in bit order: "read-only hidden system"; "normal" for none.
std::string AttributeNames(std::uint32_t attributes);

}  // namespace exam_disk
