/*
 * Supplies staff wording unchanged and fills numbered places in one pass, so a % inside an
 * inserted value is not expanded.
 */
#include "disk/staff_text.h"

namespace disk {

std::string StaffText(const char* text) { return text; }

std::string FillIn(std::string_view text, std::initializer_list<std::string_view> values) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9') {
      const auto number = static_cast<std::size_t>(text[i + 1] - '0');
      // A number without a value, such as %3 with two values, stays as written.
      if (number <= values.size()) {
        out += values.begin()[number - 1];
        ++i;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

}  // namespace disk
