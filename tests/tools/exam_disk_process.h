#pragma once

// Runs the built exam-disk as a process, with a chosen drive A: and language.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tool_test {

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

struct RunOptions {
  std::filesystem::path drive;  // EXAM_LOGIN_DRIVE_A; unset when empty
  // Locale variables. LANG, LANGUAGE and every LC_* of the caller are removed first, so
  // that the caller's language never leaks into a test.
  std::vector<std::string> locale = {"LANG=C"};
  std::string stdout_to;  // a file that takes stdout instead of capturing it
  // Runs it as this user and group (setpriv, no supplementary groups); as the caller when
  // unset.
  std::optional<unsigned> as_user;
};

// The build's catalogues are found through EXAM_DISK_LOCALEDIR.
Outcome RunExamDisk(const std::vector<std::string>& args, const RunOptions& options);

// Fails the calling test (GoogleTest) unless this system has the locale, so that a test
// in a language never passes on the English fallback of a locale that is missing.
void RequireLocale(const std::string& name);

}  // namespace tool_test
