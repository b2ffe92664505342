#include "exam_disk/commands/check_report.h"

#include <cstring>

#include "exam_disk/rules/record_text.h"
#include "exam_disk/words/staff_text.h"

namespace exam_disk {
namespace {

// fsck.fat's own lines shown under a damaged file system; the rest are left to a run of
// fsck.fat by hand.
constexpr std::size_t kShownFindings = 8;

const char* KindName(FatKind kind) {
  switch (kind) {
    case FatKind::kFat12:
      return "FAT12";
    case FatKind::kFat16:
      return "FAT16";
    case FatKind::kFat32:
      return "FAT32";
  }
  return "FAT";
}

std::string ErrnoText(int error) { return std::strerror(error); }

}  // namespace

void PrintFileSystemLines(const DiskFacts& facts, const BlockDevice& device, bool mounted,
                          int device_error, std::ostream& out) {
  std::string type;
  if (facts.boot) {
    type = KindName(facts.boot->kind);
  } else if (facts.device_readable) {
    type = StaffText("not FAT");
  } else {
    type = StaffText("unknown");
  }
  std::string label;
  if (facts.label) {
    label = EscapeTsv(*facts.label);
  } else if (facts.boot) {
    label = StaffText("none");
  } else {
    label = StaffText("unknown");
  }
  // TRANSLATORS: the file system's kind (FAT12, FAT16, FAT32) and its volume label.
  out << Fill(StaffText("file system: %1$s, label %2$s"), {type, label}) << "\n";

  std::string state;
  if (!facts.device_readable) {
    // TRANSLATORS: the device, then why it could not be read ("Permission denied").
    state = Fill(StaffText("not checked: %1$s cannot be read (%2$s)"),
                 {device.Path(), ErrnoText(device_error)});
  } else if (!facts.boot) {
    state = StaffText("not checked: no FAT file system");
  } else if (facts.fsck_missing) {
    state = StaffText("not checked: fsck.fat is not installed (package dosfstools)");
  } else if (facts.fsck->verdict == FsckVerdict::kDamaged) {
    state = StaffText("damaged: fsck.fat -n finds inconsistencies");
  } else if (facts.fsck->verdict == FsckVerdict::kFailed) {
    state = StaffText("not checked: fsck.fat -n could not check it");
  } else if (!mounted && facts.boot->dirty) {
    state = StaffText("consistent, but not unmounted cleanly (the dirty flag is set)");
  } else if (mounted) {
    state = StaffText("clean (fsck.fat -n finds nothing; the dirty flag is this mount's)");
  } else {
    state = StaffText("clean (fsck.fat -n finds nothing, the dirty flag is clear)");
  }
  // TRANSLATORS: whether the file system is consistent, from the dirty flag and fsck.fat.
  out << Fill(StaffText("file system check: %s"), {state}) << "\n";
  if (facts.fsck && facts.fsck->verdict != FsckVerdict::kClean) {
    const std::vector<std::string>& lines = facts.fsck->findings;
    for (std::size_t i = 0; i < lines.size() && i < kShownFindings; ++i) {
      out << "  fsck.fat: " << EscapeTsv(lines[i]) << "\n";
    }
    if (lines.size() > kShownFindings) out << "  fsck.fat: ...\n";
  }
}

void PrintVerdict(const std::vector<Problem>& problems, const DiskFacts& facts,
                  const MendPlaces& places, std::ostream& out) {
  if (problems.empty()) {
    out << StaffText("ready for a candidate") << "\n";
    return;
  }
  // TRANSLATORS: the number of problems found.
  out << Fill(StaffText("not ready: %s problem(s)"), {std::to_string(problems.size())}) << "\n";
  for (const Problem problem : problems) {
    // TRANSLATORS: one problem of the disk.
    out << Fill(StaffText("problem: %s"), {ProblemDescription(problem, facts, places)}) << "\n";
    // TRANSLATORS: the shell command that mends the problem above, as it is typed.
    out << "  " << Fill(StaffText("mend: %s"), {MendCommand(problem, places)}) << "\n";
  }
}

}  // namespace exam_disk
