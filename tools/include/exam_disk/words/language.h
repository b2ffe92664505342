#pragma once

#include "exam_disk/words/staff_text.h"

namespace exam_disk {

// Takes the locale from the environment (LC_ALL, LC_MESSAGES, LANG; LANGUAGE for the
// order of languages) and binds the text domain to its catalogue folder:
// EXAM_DISK_LOCALEDIR when set and not empty, else the folder the build installs into.
// Translations come out in UTF-8 whatever the locale's character set, as every other text
// exam-disk writes. Without a catalogue for the locale's language, messages stay English.
void UseStaffLanguage();

}  // namespace exam_disk
