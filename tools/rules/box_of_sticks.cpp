/*
 * Narrows the general disk check to the problems that belong to a stick itself, leaving out those
 * about how or where it is mounted, and counts the good sticks of a box. StickProblems filters the
 * result of FindProblems and then adds the unclean unmount, which FindProblems does not report for
 * a mounted disk.
 */
#include "exam_disk/rules/box_of_sticks.h"

#include <algorithm>

namespace exam_disk {

std::vector<Problem> StickProblems(const DiskFacts& facts, FilesRead files) {
  std::vector<Problem> own;
  for (const Problem problem : FindProblems(facts)) {
    // There is no default, so a new Problem has to be put in one of the two groups; one with no
    // case would be dropped from the result.
    switch (problem) {
      case Problem::kNotFat:
      case Problem::kWrongLabel:
      case Problem::kReadOnlyAfterErrors:
      case Problem::kLittleSpace:
      case Problem::kDeviceUnreadable:
      case Problem::kFilesUnreadable:
      case Problem::kNotUnmountedCleanly:
      case Problem::kDamaged:
      case Problem::kFsckMissing:
      case Problem::kFsckFailed:
      case Problem::kRunTag:
      case Problem::kLoginRecord:
        own.push_back(problem);
        break;
      case Problem::kSeveralSticks:
      case Problem::kNotFileSystemRoot:
      case Problem::kNoDisk:
      case Problem::kNotMounted:
      case Problem::kNotVfat:
      case Problem::kNoUtf8:
      case Problem::kIocharsetUtf8:
      case Problem::kQuiet:
      case Problem::kSysImmutable:
      case Problem::kCandidateUnknown:
      case Problem::kNotCandidatesMount:
      case Problem::kOwnerCannotWrite:
      case Problem::kReadOnlyMount:
        break;
    }
  }
  // A mount of its own, read-only, did not set the flag: it is the stick's own.
  if (files == FilesRead::kOwnReadOnlyMount && facts.boot && facts.boot->dirty &&
      std::find(own.begin(), own.end(), Problem::kNotUnmountedCleanly) == own.end()) {
    own.insert(std::upper_bound(own.begin(), own.end(), Problem::kNotUnmountedCleanly),
               Problem::kNotUnmountedCleanly);
  }
  return own;
}

std::size_t BoxTally::good() const {
  return static_cast<std::size_t>(
      std::count_if(sticks.begin(), sticks.end(), [](const Stick& stick) { return stick.good; }));
}

}  // namespace exam_disk
