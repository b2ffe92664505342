#include "exam_disk/rules/fsck_report.h"

#include <array>

namespace exam_disk {
namespace {

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}
bool EndsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// Lines fsck.fat writes on every run: its version, the summary, that -n changed nothing,
// and, where the C library lacks the converter for the short names' code page, that it
// uses its own.
bool IsFrame(std::string_view line) {
  return line.empty() || StartsWith(line, "fsck.fat ") || line == "Leaving filesystem unchanged." ||
         StartsWith(line, "Cannot initialize conversion from ") ||
         StartsWith(line, "Using internal CP") ||
         (line.find(" files, ") != std::string_view::npos && EndsWith(line, " clusters"));
}

// Lines about the dirty flag. On FAT32 the flag's byte (65) differs from the backup boot
// sector, which only mkfs.fat writes; fsck.fat reports that as a difference at offset 65.
bool IsAboutDirtyFlag(std::string_view line) {
  constexpr std::array<std::string_view, 5> kLines = {
      "Automatically removing dirty bit.",
      "There are differences between boot sector and its backup.",
      "This is mostly harmless. Differences: (offset:original/backup)",
      "65:01/00",
      "Not automatically fixing this.",
  };
  while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
  if (StartsWith(line, "Dirty bit is set.")) return true;
  for (std::string_view known : kLines) {
    if (line == known) return true;
  }
  return false;
}

}  // namespace

FsckReport ClassifyFsckOutput(int exit_status, std::string_view output) {
  FsckReport report;
  bool dirty = false;
  std::size_t start = 0;
  while (start < output.size()) {
    std::size_t end = output.find('\n', start);
    if (end == std::string_view::npos) end = output.size();
    std::string_view line = output.substr(start, end - start);
    start = end + 1;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
    if (IsFrame(line)) continue;
    if (IsAboutDirtyFlag(line)) {
      dirty = true;
      continue;
    }
    report.findings.emplace_back(line);
  }
  if (exit_status == 0) {
    report.verdict = FsckVerdict::kClean;
  } else if (exit_status == 1) {
    report.verdict = !report.findings.empty() ? FsckVerdict::kDamaged
                     : dirty                  ? FsckVerdict::kDirtyOnly
                                              : FsckVerdict::kFailed;
  } else {
    report.verdict = FsckVerdict::kFailed;
  }
  return report;
}

}  // namespace exam_disk
