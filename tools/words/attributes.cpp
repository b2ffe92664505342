#include "exam_disk/words/attributes.h"

#include <array>
#include <cstdio>
#include <utility>

#include "exam_disk/words/staff_text.h"
#include "platform/file_services.h"

namespace exam_disk {

std::string AttributeNames(std::uint32_t attributes) {
  static constexpr std::array<std::pair<std::uint32_t, const char*>, 5> kNames = {{
      {platform::kAttrReadOnly, N_("read-only")},
      {platform::kAttrHidden, N_("hidden")},
      {platform::kAttrSystem, N_("system")},
      {platform::kAttrDirectory, N_("directory")},
      {platform::kAttrArchive, N_("archive")},
  }};
  std::string names;
  std::uint32_t known = 0;
  for (const auto& [bit, name] : kNames) {
    known |= bit;
    if ((attributes & bit) == 0) continue;
    if (!names.empty()) names += ' ';
    names += StaffText(name);
  }
  if (const std::uint32_t other = attributes & ~known; other != 0) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%X", other);
    if (!names.empty()) names += ' ';
    names += text;
  }
  // TRANSLATORS: the attributes of a file that has none of them set.
  return names.empty() ? StaffText("normal") : names;
}

}  // namespace exam_disk
