#include "exam_disk/words/staff_text.h"

#include <libintl.h>

#include <vector>

namespace exam_disk {

const char* StaffText(const char* msgid) { return dgettext(kStaffTextDomain, msgid); }

std::string Fill(std::string_view pattern, std::initializer_list<std::string_view> values) {
  const std::vector<std::string_view> args(values);
  std::string out;
  std::size_t next = 0;  // the value a plain "%s" takes
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '%' || i + 1 == pattern.size()) {
      out += pattern[i];
      continue;
    }
    if (pattern[i + 1] == '%') {
      out += '%';
      ++i;
      continue;
    }
    if (pattern[i + 1] == 's' && next < args.size()) {
      out += args[next++];
      ++i;
      continue;
    }
    // "%N$s": digits, then "$s".
    std::size_t end = i + 1;
    std::size_t number = 0;
    while (end < pattern.size() && pattern[end] >= '0' && pattern[end] <= '9' && number <= 99) {
      number = number * 10 + static_cast<std::size_t>(pattern[end] - '0');
      ++end;
    }
    if (end > i + 1 && number >= 1 && number <= args.size() && end + 1 < pattern.size() &&
        pattern[end] == '$' && pattern[end + 1] == 's') {
      out += args[number - 1];
      i = end + 1;
      continue;
    }
    out += '%';
  }
  return out;
}

}  // namespace exam_disk
