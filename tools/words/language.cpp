#include "exam_disk/words/language.h"

#include <libintl.h>

#include <clocale>
#include <cstdlib>

#ifndef EXAM_DISK_INSTALL_LOCALEDIR
#error "EXAM_DISK_INSTALL_LOCALEDIR is set by the build"
#endif

namespace exam_disk {

void UseStaffLanguage() {
  // A locale that is not installed leaves the C locale, and so English.
  std::setlocale(LC_ALL, "");
  const char* dir = std::getenv("EXAM_DISK_LOCALEDIR");
  if (dir == nullptr || *dir == '\0') dir = EXAM_DISK_INSTALL_LOCALEDIR;
  bindtextdomain(kStaffTextDomain, dir);
  bind_textdomain_codeset(kStaffTextDomain, "UTF-8");
}

}  // namespace exam_disk
