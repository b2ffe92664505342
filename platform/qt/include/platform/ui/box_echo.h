#pragma once

#include <QString>

namespace platform::ui {

// For process tests, which cannot read a box's text off the screen: when the
// environment variable EXAM_LOGIN_ECHO_BOXES is set to 1, every message box and error
// box also writes one line to standard error as it opens, "[message] TEXT" or
// "[error] TEXT", the text in UTF-8 with CR, LF and backslash written as \r, \n, \\.
// Nothing else about the box changes.
void EchoBox(const char* kind, const QString& text);

}  // namespace platform::ui
