/*
 * Writes a message box's kind and text to stderr as a single line, but only when
 * EXAM_LOGIN_ECHO_BOXES is exactly 1.
 */
#include "platform/ui/box_echo.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace platform::ui {

void EchoBox(const char* kind, const QString& text) {
  const char* echo = std::getenv("EXAM_LOGIN_ECHO_BOXES");
  if (echo == nullptr || std::strcmp(echo, "1") != 0) return;
  std::string line = std::string("[") + kind + "] ";
  for (char c : text.toStdString()) {
    // Escaping the backslash too keeps a real line break distinct from a typed backslash followed
    // by n.
    switch (c) {
      case '\r':
        line += "\\r";
        break;
      case '\n':
        line += "\\n";
        break;
      case '\\':
        line += "\\\\";
        break;
      default:
        line += c;
    }
  }
  line += '\n';
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
}

}  // namespace platform::ui
