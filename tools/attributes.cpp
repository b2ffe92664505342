/*
 * Turns an attribute mask into words separated by spaces, in the order of a fixed table, with any
 * bits outside the table added as one hexadecimal number.
 */
#include "exam_disk/attributes.h"

#include <array>
#include <cstdio>
#include <utility>

#include "platform/file_services.h"

namespace exam_disk {

std::string AttributeNames(std::uint32_t attributes) {
  static constexpr std::array<std::pair<std::uint32_t, const char*>, 5> kNames = {{
      {platform::kAttrReadOnly, "read-only"},
      {platform::kAttrHidden, "hidden"},
      {platform::kAttrSystem, "system"},
      {platform::kAttrDirectory, "directory"},
      {platform::kAttrArchive, "archive"},
  }};
  std::string names;
  std::uint32_t known = 0;
  for (const auto& [bit, name] : kNames) {
    // Collected for every table entry, set or not, so that the remainder below holds only bits
    // without a name. Read-only plus an unnamed 0x40 gives "read-only 0x40".
    known |= bit;
    if ((attributes & bit) == 0) continue;
    if (!names.empty()) names += ' ';
    names += name;
  }
  if (const std::uint32_t other = attributes & ~known; other != 0) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%X", other);
    if (!names.empty()) names += ' ';
    names += text;
  }
  // Reached with no names only when the mask is 0.
  return names.empty() ? "normal" : names;
}

}  // namespace exam_disk
