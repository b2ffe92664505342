/*
 * Gives staff two texts for a disk problem: the shell command that mends it and a sentence that
 * describes it. MendCommand puts its commands together from pieces prepared once from the places,
 * such as the unmount prefix and the full mount command. ProblemDescription picks a translatable
 * template and fills in values from the facts and places. Stick names, folders and file system
 * types go through EscapeTsv first, so a tab or line break in them cannot upset the output.
 */
#include "exam_disk/rules/mends.h"

#include "exam_disk/rules/record_text.h"
#include "exam_disk/words/staff_text.h"

namespace exam_disk {

std::string ShellQuote(const std::string& word) {
  // Only words made wholly of characters that the shell takes literally stay unquoted. An empty
  // word is not plain and becomes '', since otherwise it would vanish from the command line.
  const bool plain = !word.empty() && word.find_first_not_of(
                                          "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                          "0123456789_@%+=:,./-") == std::string::npos;
  if (plain) return word;
  std::string quoted = "'";
  for (const char c : word) {
    if (c == '\'') {
      // Nothing can be escaped inside single quotes, so the quote is closed, an escaped one added
      // and a new one opened: it's becomes 'it'\''s'.
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

std::string MendCommand(Problem problem, const MendPlaces& places) {
  const std::string root = ShellQuote(places.drive_root);
  // An unknown device leaves the word DEVICE in the command, so the reader still sees its full
  // shape. The device is what gets mounted, labelled and checked; the disk below is what prepare
  // is given.
  const std::string device = places.device ? places.device->Path() : "DEVICE";
  const std::string disk = places.disk ? places.disk->Path() : "DEVICE";
  // Joined with && so that the next command does not run on a disk that could not be unmounted.
  // When nothing is mounted the prefix is empty, because a failing umount would stop the rest.
  const std::string unmount = places.mounted ? "umount " + root + " && " : "";
  const std::string candidate = ShellQuote(places.candidate);
  const std::string mount =
      "mount -t vfat -o utf8,uid=" + candidate + ",gid=" + candidate + " " + device + " " + root;
  switch (problem) {
    case Problem::kSeveralSticks:
      return "exam-disk check";
    case Problem::kNotFileSystemRoot:
      return "umount " + root;
    case Problem::kNoDisk:
      return "exam-disk prepare " + disk;
    case Problem::kNotMounted:
      // With an fstab line the mount point is enough, as mount takes device and options from
      // there; otherwise both are spelled out.
      return places.fstab_has_drive ? "mount " + root : mount;
    case Problem::kNotVfat:
    case Problem::kNotFat:
    case Problem::kLittleSpace:
    case Problem::kFsckFailed:
      // One command serves all four problems: the disk is unmounted if need be and prepared anew.
      return unmount + "exam-disk prepare " + disk;
    case Problem::kWrongLabel:
      return unmount + "fatlabel " + device + " " + kExamDiskLabel;
    case Problem::kNoUtf8:
    case Problem::kIocharsetUtf8:
    case Problem::kQuiet:
    case Problem::kSysImmutable:
    case Problem::kNotCandidatesMount:
    case Problem::kOwnerCannotWrite:
      // Whichever option is wrong, the mend is the same: unmount, then mount with the one option
      // list that sets utf8 and makes the candidate the owner.
      return unmount + mount;
    case Problem::kCandidateUnknown:
      return "exam-disk check --candidate USER";
    case Problem::kReadOnlyMount:
      // Changes the existing mount in place, so unlike the cases above it needs neither the device
      // nor the unmount prefix.
      return "mount -o remount,rw " + root;
    case Problem::kDeviceUnreadable:
    case Problem::kFilesUnreadable:
      return "sudo exam-disk check --candidate " + candidate;
    case Problem::kNotUnmountedCleanly:
    case Problem::kReadOnlyAfterErrors:
    case Problem::kDamaged:
      // The -a option lets fsck.fat repair without asking. The check needs the file system
      // unmounted, hence the prefix.
      return unmount + "fsck.fat -a " + device;
    case Problem::kFsckMissing:
      return "apt-get install dosfstools";
    case Problem::kRunTag:
      return "exam-disk clear-tag";
    case Problem::kLoginRecord:
      // Nothing removes a record nobody collected: collecting it is the mend.
      return "exam-disk collect FOLDER";
  }
  // Each enumerator listed above returns, so only a Problem without a case of its own gets here
  // and yields an empty command.
  return {};
}

std::string ProblemDescription(Problem problem, const DiskFacts& facts, const MendPlaces& places) {
  switch (problem) {
    case Problem::kSeveralSticks: {
      std::string names;
      for (const std::string& stick : facts.sticks) {
        // The separator goes before each name but the first, giving "E, F" with nothing trailing.
        // Escaping each name before it is joined leaves the separators as they are.
        names += (names.empty() ? "" : ", ") + EscapeTsv(stick);
      }
      // TRANSLATORS: how many sticks, the label, then each stick's folder or device.
      return Fill(StaffText("%1$s sticks labelled %2$s are in sight (%3$s): exam-login takes "
                            "none of them; leave one in and check again"),
                  {std::to_string(facts.sticks.size()), kExamDiskLabel, names});
    }
    case Problem::kNotFileSystemRoot:
      // TRANSLATORS: the folder of the stick's file system that is mounted as drive A:.
      return Fill(StaffText("drive A: shows the folder %s of its file system, not the file "
                            "system's root: exam-login takes no such disk"),
                  {EscapeTsv(facts.mounted_folder.value_or(""))});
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
    // The arguments follow the placeholder numbers, owner first and candidate second. The numbers
    // let a translation turn the sentence round without a change here.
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
    // One sentence stands for several skipped checks: FindProblems does not call a device it could
    // not read non-FAT, so this is where staff learn that those results are missing.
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
          "a login record is already on the disk: collect it into the room's collection "
          "folder before the stick is used again");
  }
  return {};
}

}  // namespace exam_disk
