/*
 * Turns the facts gathered about a disk into the list of problems that stand in the way of using
 * it; an empty list means none was found. Several sticks, a mounted subfolder and a missing disk
 * each end the check with that one problem. Otherwise findings add up, first those about the
 * device and then those about the mount.
 */
#include "exam_disk/rules/readiness.h"

namespace exam_disk {

std::vector<Problem> FindProblems(const DiskFacts& facts) {
  std::vector<Problem> problems;
  if (facts.sticks.size() > 1) return {Problem::kSeveralSticks};
  // exam-login takes no such drive, whatever else is true of it.
  if (facts.mounted_folder) return {Problem::kNotFileSystemRoot};
  const bool mounted = facts.mounted_type.has_value();
  if (!mounted && !facts.device_found) return {Problem::kNoDisk};

  if (facts.device_found && !facts.device_readable) problems.push_back(Problem::kDeviceUnreadable);
  // A missing boot sector counts against the disk only if the device could be read, so an
  // unreadable device is not also called non-FAT.
  if (facts.device_readable && !facts.boot) problems.push_back(Problem::kNotFat);
  if (facts.boot && facts.label != kExamDiskLabel) problems.push_back(Problem::kWrongLabel);
  // Every mount sets the dirty flag; only on a disk that is not mounted does it tell of a
  // mount that was never ended.
  if (!mounted && facts.boot && facts.boot->dirty)
    problems.push_back(Problem::kNotUnmountedCleanly);
  if (facts.fsck_missing && facts.boot) problems.push_back(Problem::kFsckMissing);
  if (facts.fsck) {
    if (facts.fsck->verdict == FsckVerdict::kDamaged) problems.push_back(Problem::kDamaged);
    if (facts.fsck->verdict == FsckVerdict::kFailed) problems.push_back(Problem::kFsckFailed);
  }

  if (!mounted) {
    // The checks below look at the mount and its files, so an unmounted disk ends here with the
    // device findings kept.
    problems.push_back(Problem::kNotMounted);
    return problems;
  }
  if (*facts.mounted_type != "vfat") problems.push_back(Problem::kNotVfat);
  if (facts.options) {
    const FatMountOptions& o = *facts.options;
    if (!o.utf8) problems.push_back(Problem::kNoUtf8);
    if (o.iocharset_utf8) problems.push_back(Problem::kIocharsetUtf8);
    if (o.quiet) problems.push_back(Problem::kQuiet);
    if (o.sys_immutable) problems.push_back(Problem::kSysImmutable);
    // Without a known candidate there is no uid to compare, so at most one of these two problems
    // is reported.
    if (!facts.candidate_uid) {
      problems.push_back(Problem::kCandidateUnknown);
    } else if (o.uid != *facts.candidate_uid) {
      problems.push_back(Problem::kNotCandidatesMount);
    }
    // Mask bits are permissions taken away. An fmask of 0022 leaves the owner alone, while 0222 &
    // 0600 is 0200 and counts; folders also need the search bit, hence 0700.
    if ((o.fmask & 0600) != 0 || (o.dmask & 0700) != 0)
      problems.push_back(Problem::kOwnerCannotWrite);
    // Must be tested first, since the broader condition below would also match a file system that
    // is read-only under a writable mount.
    if (o.fs_read_only && !o.read_only) {
      problems.push_back(Problem::kReadOnlyAfterErrors);
    } else if (o.read_only || o.fs_read_only) {
      problems.push_back(Problem::kReadOnlyMount);
    }
  }
  if (!facts.files_readable) problems.push_back(Problem::kFilesUnreadable);
  // Exactly kMinFreeClusters is enough, and an unknown count reports nothing.
  if (facts.free_clusters && *facts.free_clusters < kMinFreeClusters) {
    problems.push_back(Problem::kLittleSpace);
  }
  if (facts.run_tag) problems.push_back(Problem::kRunTag);
  if (facts.login_record) problems.push_back(Problem::kLoginRecord);
  return problems;
}

}  // namespace exam_disk
