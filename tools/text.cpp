#include "exam_disk/text.h"

#include <libintl.h>

#include <clocale>
#include <cstdlib>
#include <vector>

#ifndef EXAM_DISK_INSTALL_LOCALEDIR
#error "EXAM_DISK_INSTALL_LOCALEDIR is set by the build"
#endif

namespace exam_disk {

void UseStaffLanguage() {
  // A locale that is not installed leaves the C locale, and so English.
  std::setlocale(LC_ALL, "");
  const char* dir = std::getenv("EXAM_DISK_LOCALEDIR");
  if (dir == nullptr || *dir == '\0') dir = EXAM_DISK_INSTALL_LOCALEDIR;
  bindtextdomain(kTextDomain, dir);
  bind_textdomain_codeset(kTextDomain, "UTF-8");
}

const char* Tr(const char* msgid) { return dgettext(kTextDomain, msgid); }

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
