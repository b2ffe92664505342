#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

// Marks a literal as a message of the catalogue where it is not translated on the spot
// (a table of texts translated where they are shown).
#define N_(text) text

namespace exam_disk {

// The text domain of exam-disk's message catalogue (exam-disk.mo).
inline constexpr const char* kTextDomain = "exam-disk";

// Takes the locale from the environment (LC_ALL, LC_MESSAGES, LANG; LANGUAGE for the
// order of languages) and binds the text domain to its catalogue folder:
// EXAM_DISK_LOCALEDIR when set and not empty, else the folder the build installs into.
// Translations come out in UTF-8 whatever the locale's character set, as every other text
// exam-disk writes. Without a catalogue for the locale's language, messages stay English.
void UseStaffLanguage();

// A message in the staff's language: its translation in the catalogue, else msgid itself.
// msgid is the English text; it must outlive the call's result.
const char* Tr(const char* msgid);

// pattern with each "%s" replaced by the next value, "%N$s" by the N-th (from 1) and "%%"
// by "%", as printf does for strings, so that a translation may reorder the values. A
// directive without a value is left as it is.
std::string Fill(std::string_view pattern, std::initializer_list<std::string_view> values);

}  // namespace exam_disk
