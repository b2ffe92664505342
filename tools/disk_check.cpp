/*
 * Examines the file system on a device and words the results for the staff. ProbeDevice fills
 * DiskFacts step by step and stops at the first step that fails, so an unset field means that its
 * step was not reached or found nothing. PrintFileSystemLines tests those fields in the same order
 * and relies on ProbeDevice having filled them. PrintVerdict goes through a list of problems its
 * caller has found and pairs the text of ProblemDescription with the shell command of MendCommand,
 * which takes its paths and names from MendPlaces.
 */
#include "exam_disk/disk_check.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "exam_disk/fat_programs.h"
#include "exam_disk/record_text.h"
#include "exam_disk/text.h"
#include "exam_disk/volume_label.h"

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

// Leaves device_error at 0 when the device can be read. When opening or reading fails, it holds
// the error number and facts.device_readable is not set, which PrintFileSystemLines turns into a
// reason.
void ProbeDevice(const BlockDevice& device, bool mounted, DiskFacts& facts, int& device_error) {
  facts.device_found = true;
  device_error = 0;
  const Fd fd = OpenBlockDevice(device, O_RDONLY, device_error);
  if (!fd.valid()) return;
  std::array<std::uint8_t, kBootSectorBytes> sector{};
  ssize_t got = -1;
  // A signal can interrupt the read before it delivers data; that is no fault of the device, so
  // the read is repeated.
  do {
    got = ::pread(fd.get(), sector.data(), sector.size(), 0);
  } while (got < 0 && errno == EINTR);
  if (got < 0) {
    device_error = errno;
    return;
  }
  // Set even after a short read: the device answered, but without a full sector there is no boot
  // sector to parse, and the file system is then reported as not FAT.
  facts.device_readable = true;
  if (got == static_cast<ssize_t>(sector.size())) facts.boot = ParseFatBootSector(sector);
  if (!facts.boot) return;
  facts.label = ProbeSignatures(fd.get()).label;

  const std::optional<std::string> fsck = FindFatProgram("fsck.fat");
  if (!fsck) {
    facts.fsck_missing = true;
    return;
  }
  // The descriptor opened above is handed over, with kChildDevicePath as the file to check in
  // place of the device's own path. -n makes fsck.fat check without writing, which matters because
  // the file system may be mounted.
  const ProgramRun run = RunFatProgram(*fsck, {"fsck.fat", "-n", kChildDevicePath}, fd.get());
  if (!run.started) {
    facts.fsck_missing = true;
    return;
  }
  facts.fsck = ClassifyFsckOutput(run.exit_status, run.output);
  // Every mount sets the flag; on a mounted file system it says nothing about damage.
  if (mounted && facts.fsck->verdict == FsckVerdict::kDirtyOnly) {
    facts.fsck->verdict = FsckVerdict::kClean;
  }
}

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
    // With a boot sector the label was looked for and not found; without one it was not looked
    // for, hence "unknown" below.
    label = StaffText("none");
  } else {
    label = StaffText("unknown");
  }
  // TRANSLATORS: the file system's kind (FAT12, FAT16, FAT32) and its volume label.
  out << Fill(StaffText("file system: %1$s, label %2$s"), {type, label}) << "\n";

  std::string state;
  // The order of the tests matters: facts.fsck is dereferenced further down and is set only when
  // the device was read, holds FAT and fsck.fat ran, so the three cases without it must be dealt
  // with first.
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

// Returns the word as it is when it holds only characters from a list that a shell takes
// literally, else wraps it in single quotes. An empty word becomes '' so that it remains an
// argument.
std::string ShellQuote(const std::string& word) {
  const bool plain = !word.empty() && word.find_first_not_of(
                                          "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                          "0123456789_@%+=:,./-") == std::string::npos;
  if (plain) return word;
  std::string quoted = "'";
  for (const char c : word) {
    if (c == '\'') {
      // Nothing can be escaped within single quotes, so the quote closes, an escaped quote follows
      // and a new one opens: it's becomes 'it'\''s'.
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

// Returns the command as text and runs nothing. The pieces that several problems share are built
// first, whether or not this problem uses them.
std::string MendCommand(Problem problem, const MendPlaces& places) {
  const std::string root = ShellQuote(places.drive_root);
  // device holds the file system and disk is the whole stick: for a partitioned stick, say
  // /dev/sdb1 and /dev/sdb. fatlabel, fsck.fat and mount take the first, prepare the second. The
  // word DEVICE fills the gap where none was found.
  const std::string device = places.device ? places.device->Path() : "DEVICE";
  const std::string disk = places.disk ? places.disk->Path() : "DEVICE";
  // && stops the line when umount fails, so the second command does not touch a disk that is still
  // mounted. Empty when nothing is mounted, since umount would then fail and block the rest.
  const std::string unmount = places.mounted ? "umount " + root + " && " : "";
  const std::string candidate = ShellQuote(places.candidate);
  const std::string mount = "mount -t vfat -o utf8,uid=" + candidate + ",gid=" + candidate +
                            " " + device + " " + root;
  switch (problem) {
    case Problem::kNoDisk:
      return "mount " + root;
    case Problem::kNotMounted:
      // With a line in /etc/fstab the folder alone is enough for mount; without one, type, options
      // and device must be spelled out.
      return places.fstab_has_drive ? "mount " + root : mount;
    case Problem::kNotVfat:
    case Problem::kNotFat:
    case Problem::kLittleSpace:
    case Problem::kFsckFailed:
      return unmount + "exam-disk prepare " + disk;
    case Problem::kWrongLabel:
      return unmount + "fatlabel " + device + " " + kExamDiskLabel;
    case Problem::kNoUtf8:
    case Problem::kIocharsetUtf8:
    case Problem::kQuiet:
    case Problem::kSysImmutable:
    case Problem::kNotCandidatesMount:
    case Problem::kOwnerCannotWrite:
      return unmount + mount;
    case Problem::kCandidateUnknown:
      return "exam-disk check --candidate USER";
    case Problem::kReadOnlyMount:
      return "mount -o remount,rw " + root;
    case Problem::kDeviceUnreadable:
    case Problem::kFilesUnreadable:
      return "sudo exam-disk check --candidate " + candidate;
    case Problem::kNotUnmountedCleanly:
    case Problem::kReadOnlyAfterErrors:
    case Problem::kDamaged:
      return unmount + "fsck.fat -a " + device;
    case Problem::kFsckMissing:
      return "apt-get install dosfstools";
    case Problem::kRunTag:
      return "exam-disk clear-tag";
    case Problem::kLoginRecord:
      // -- ends the options of rm, so a path with a leading dash is still taken as a file.
      return "rm -- " + ShellQuote(places.record_path);
  }
  return {};
}

// These texts go through StaffText to be translated, while the commands of MendCommand do not, as
// they are typed the way they are shown.
std::string ProblemDescription(Problem problem, const DiskFacts& facts, const MendPlaces& places) {
  switch (problem) {
    case Problem::kNoDisk:
      return Fill(StaffText("no disk is mounted at drive A: and no stick labelled %s is found"),
                  {kExamDiskLabel});
    case Problem::kNotMounted:
      return StaffText("the stick is not mounted at drive A:");
    case Problem::kNotVfat:
      // TRANSLATORS: the file system type the disk is mounted as (msdos, ext4, ...).
      return Fill(StaffText("the disk is mounted as %s, not vfat"),
                  {EscapeTsv(facts.mounted_type.value_or(""))});
    case Problem::kNotFat:
      return StaffText("the device holds no FAT file system");
    case Problem::kWrongLabel:
      return Fill(StaffText("the label is not %s, so the fstab line does not mount it"),
                  {kExamDiskLabel});
    case Problem::kNoUtf8:
      return StaffText("mounted without utf8: Chinese names on the disk come out wrong");
    case Problem::kIocharsetUtf8:
      return StaffText("mounted with iocharset=utf8: file names become case-sensitive");
    case Problem::kQuiet:
      return StaffText("mounted with quiet: refused attribute changes are not reported");
    case Problem::kSysImmutable:
      return StaffText(
          "mounted with sys_immutable: the run tag's system attribute needs a "
          "privilege");
    case Problem::kCandidateUnknown:
      return StaffText("the candidate's account is not known: run as root, name it");
    case Problem::kNotCandidatesMount:
      // TRANSLATORS: the user who owns the disk's files, then the candidate.
      return Fill(StaffText("the files belong to %1$s, not to the candidate %2$s"),
                  {places.owner, places.candidate});
    case Problem::kOwnerCannotWrite:
      return StaffText("fmask or dmask take reading or writing away from the owner");
    case Problem::kReadOnlyMount:
      return StaffText("the disk is mounted read-only");
    case Problem::kReadOnlyAfterErrors:
      return StaffText("the kernel found damage and made the file system read-only");
    case Problem::kLittleSpace:
      return StaffText("too little free space for the run tag and the login record");
    case Problem::kDeviceUnreadable:
      return StaffText("the device cannot be read: label, dirty flag and fsck.fat not checked");
    case Problem::kFilesUnreadable:
      return StaffText(
          "drive A:'s folder cannot be read: run tag, login record and free "
          "space not checked");
    case Problem::kNotUnmountedCleanly:
      return StaffText("the stick was not unmounted cleanly (pulled out or a power cut)");
    case Problem::kDamaged:
      return StaffText("the file system is damaged");
    case Problem::kFsckMissing:
      return StaffText("fsck.fat is not installed, so the file system is not checked");
    case Problem::kFsckFailed:
      return StaffText("fsck.fat could not check the file system");
    case Problem::kRunTag:
      return StaffText("a run tag is left on the disk: exam-login would not start");
    case Problem::kLoginRecord:
      return StaffText(
          "a login record is already on the disk: collect it (exam-disk read) "
          "before removing it");
  }
  return {};
}

void PrintVerdict(const std::vector<Problem>& problems, const DiskFacts& facts,
                  const MendPlaces& places, std::ostream& out) {
  // An empty list means ready. CheckCommand returns kExitOk on the same condition, so the text and
  // the exit status agree.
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
