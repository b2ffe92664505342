// Which of check's problems are a stick's own when check --each reads a box of sticks.

#include "exam_disk/rules/box_of_sticks.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace {

using exam_disk::DiskFacts;
using exam_disk::FatBoot;
using exam_disk::FatMountOptions;
using exam_disk::FilesRead;
using exam_disk::Problem;
using exam_disk::StickProblems;

// A clean EXAMDISK stick, mounted read-only for root: what check finds on it.
DiskFacts MountedStick(bool dirty) {
  // The facts also hold traits of the mount: it is read-only and candidate_uid is left unset. The
  // cases expect neither to be reported, so a result that names one is a failure of the filter.
  DiskFacts facts;
  facts.mounted_type = "vfat";
  FatMountOptions options;
  options.read_only = true;
  facts.options = options;
  facts.device_found = true;
  facts.device_readable = true;
  FatBoot boot;
  boot.dirty = dirty;
  facts.boot = boot;
  facts.label = "EXAMDISK";
  facts.free_clusters = 1000;
  return facts;
}

struct StickCase {
  const char* what;
  DiskFacts facts;
  FilesRead files;
  std::vector<Problem> problems;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// StickCase. Without it a failing parameter is printed as raw bytes.
void PrintTo(const StickCase& c, std::ostream* os) { *os << c.what; }

class StickProblemsTest : public testing::TestWithParam<StickCase> {};

// The vectors are compared whole, so a missing, extra or reordered problem fails the case.
TEST_P(StickProblemsTest, KeepsOnlyTheSticksOwn) {
  EXPECT_EQ(StickProblems(GetParam().facts, GetParam().files), GetParam().problems)
      << GetParam().what;
}

DiskFacts WithRecord(DiskFacts facts) {
  facts.login_record = true;
  facts.run_tag = true;
  return facts;
}

// Clears what only a mount can tell. The boot sector and the label stay, since they come from the
// device.
DiskFacts Unmounted(bool dirty) {
  DiskFacts facts = MountedStick(dirty);
  facts.mounted_type.reset();
  facts.options.reset();
  facts.free_clusters.reset();
  return facts;
}

// The dirty flag is set in four of the five cases, and FilesRead decides whether it counts:
// kOwnReadOnlyMount and kNot report it, kOthersMount does not.
INSTANTIATE_TEST_SUITE_P(
    Sticks, StickProblemsTest,
    testing::Values(
        // Read-only, not the candidate's, candidate unknown: how it is mounted here.
        StickCase{
            "ready through its own mount", MountedStick(false), FilesRead::kOwnReadOnlyMount, {}},
        StickCase{"a mount never ended, seen through its own read-only mount",
                  MountedStick(true),
                  FilesRead::kOwnReadOnlyMount,
                  {Problem::kNotUnmountedCleanly}},
        StickCase{"the desktop's mount set the flag itself",
                  MountedStick(true),
                  FilesRead::kOthersMount,
                  {}},
        StickCase{"what is left on it",
                  WithRecord(MountedStick(true)),
                  FilesRead::kOwnReadOnlyMount,
                  {Problem::kNotUnmountedCleanly, Problem::kRunTag, Problem::kLoginRecord}},
        StickCase{"not mounted: the device alone",
                  Unmounted(true),
                  FilesRead::kNot,
                  {Problem::kNotUnmountedCleanly}}));

}  // namespace
