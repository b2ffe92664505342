// check --each: a box of sticks checked one after another as they are plugged in.

#include <fcntl.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "exam_disk/commands/box_report.h"
#include "exam_disk/commands/cli.h"
#include "exam_disk/commands/commands.h"
#include "exam_disk/probes/device_probe.h"
#include "exam_disk/probes/drive_probe.h"
#include "exam_disk/probes/exam_stick.h"
#include "exam_disk/probes/stick_watcher.h"
#include "exam_disk/probes/volume_label.h"
#include "exam_disk/rules/box_of_sticks.h"
#include "exam_disk/rules/mends.h"
#include "exam_disk/rules/mount_table.h"
#include "exam_disk/words/staff_text.h"

namespace exam_disk {
namespace {

constexpr const char* kReady = N_("ready");
constexpr const char* kNotReady = N_("not ready");

// What one stick holds, as check reads it: the file system labelled EXAMDISK (the whole
// device or one of its partitions) and, when the stick is mounted, its files.
struct StickFindings {
  std::optional<BlockDevice> target;
  std::string unusable;  // why there is nothing to check, in the staff's language
  bool mounted = false;  // the files were read from where it is mounted
  DiskFacts facts;
  std::vector<Problem> problems;
};

StickFindings ProbeStick(const StickFacts& stick) {
  StickFindings found;
  ExamFileSystem labelled = FindExamFileSystem(stick);
  if (!labelled.device) {
    found.unusable = std::move(labelled.unusable);
    return found;
  }
  found.target = labelled.device;
  if (const std::optional<std::string> mount_point = MountPointOf(*found.target)) {
    const DriveFindings drive = ProbeDrive(platform::DriveA::MountPoint(*mount_point));
    found.mounted = drive.mount.has_value();
    found.facts = drive.facts;
  }
  if (!found.mounted) {
    int error = 0;
    ProbeDevice(*found.target, false, found.facts, error);
  }
  found.problems = StickProblems(FindProblems(found.facts));
  return found;
}

// The result in one line: ready, or each of the stick's problems.
BoxTally::Stick Decide(const StickFacts& stick, const StickFindings& found) {
  BoxTally::Stick result;
  result.title = StickTitle(stick);
  if (!found.target) {
    result.result = Fill(StaffText("not ready: %s"), {found.unusable});
    return result;
  }
  if (found.problems.empty()) {
    result.good = true;
    result.result =
        found.mounted
            ? std::string(StaffText("ready"))
            : Fill(StaffText("ready (on %s; not mounted, so run tag, login record and free "
                             "space are not checked)"),
                   {found.target->Path()});
    return result;
  }
  MendPlaces places;
  places.device = found.target;
  places.disk = stick.disk;
  places.mounted = found.mounted;
  std::string reasons;
  for (const Problem problem : found.problems) {
    reasons += (reasons.empty() ? "" : "; ") + ProblemDescription(problem, found.facts, places);
  }
  result.result = Fill(StaffText("not ready: %s"), {reasons});
  return result;
}

}  // namespace

int CheckEachCommand(const ToolIo& io) {
  return RunBoxOfSticks({"check", kReady, kNotReady,
                         [](StickWatcher&, const BlockDevice& disk) {
                           const StickFacts stick = ReadStickFacts(disk);
                           return Decide(stick, ProbeStick(stick));
                         }},
                        io);
}

}  // namespace exam_disk
