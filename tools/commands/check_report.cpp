#include "exam_disk/commands/check_report.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "exam_disk/commands/commands.h"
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

std::string OptionsLine(const FatMountOptions& o, const std::string& owner) {
  std::string text;
  if (o.iocharset_utf8) {
    text = "iocharset=utf8";
  } else if (o.utf8) {
    text = "utf8";
  } else {
    text = StaffText("no utf8");
  }
  // TRANSLATORS: the account that owns the disk's files.
  text += ", " + Fill(StaffText("owner %s"), {owner});
  if (o.fs_read_only && !o.read_only) {
    text += ", " + std::string(StaffText("read-only after errors"));
  } else if (o.read_only || o.fs_read_only) {
    text += ", " + std::string(StaffText("read-only"));
  } else {
    text += ", " + std::string(StaffText("read-write"));
  }
  if (o.quiet) text += ", quiet";
  if (o.sys_immutable) text += ", sys_immutable";
  return text;
}

std::string MiB(std::uint64_t bytes) {
  std::array<char, 32> text{};
  std::snprintf(text.data(), text.size(), "%.1f", static_cast<double>(bytes) / (1024.0 * 1024.0));
  return text.data();
}

void ReportDevice(const DriveFindings& found, std::ostream& out) {
  const std::string shown_root = EscapeTsv(found.folder);
  if (found.mount && found.device) {
    // TRANSLATORS: the device, then the folder it is mounted at.
    out << Fill(StaffText("device: %1$s, mounted at %2$s"), {found.device->Path(), shown_root})
        << "\n";
  } else if (found.mount) {
    // TRANSLATORS: what is mounted (a source with no device, as tmpfs), then where.
    out << Fill(StaffText("device: none (%1$s), mounted at %2$s"),
                {EscapeTsv(found.mount->source), shown_root})
        << "\n";
  } else if (found.device) {
    // TRANSLATORS: the stick's device, which is not mounted.
    out << Fill(StaffText("device: %s, not mounted"), {found.device->Path()}) << "\n";
  } else {
    out << StaffText("device: none") << "\n";
  }
}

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

void ReportCheck(const DriveFindings& found, const std::vector<Problem>& problems,
                 const MendPlaces& places, std::ostream& out, std::ostream& err) {
  // TRANSLATORS: drive A:'s folder on this computer.
  out << Fill(StaffText("drive A: %s"), {EscapeTsv(found.folder)}) << "\n";
  // With several sticks in sight, none is looked at: the verdict names them.
  if (found.facts.sticks.empty()) ReportDevice(found, out);
  if (found.device) {
    PrintFileSystemLines(found.facts, *found.device, found.mount.has_value(), found.device_error,
                         out);
  }
  if (found.facts.options) {
    // TRANSLATORS: the mount options that matter, as "utf8, owner NAME, read-write".
    out << Fill(StaffText("mount: %s"), {OptionsLine(*found.facts.options, found.owner)}) << "\n";
  }
  if (found.free_bytes) {
    // TRANSLATORS: free space in MiB, then in clusters.
    out << Fill(StaffText("free space: %1$s MiB (%2$s clusters)"),
                {MiB(*found.free_bytes), std::to_string(*found.facts.free_clusters)})
        << "\n";
  }
  if (found.record) {
    if (found.facts.run_tag) {
      // TRANSLATORS: the tag's path on the disk.
      out << Fill(StaffText("run tag: %s, left behind"), {disk::kRunTagPath}) << "\n";
    } else {
      out << StaffText("run tag: none") << "\n";
    }
    ReportLoginRecord(*found.record, out, err);
  }
  PrintVerdict(problems, found.facts, places, out);
}

}  // namespace exam_disk
