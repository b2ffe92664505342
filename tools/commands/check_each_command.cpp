// check --each: a box of sticks checked one after another as they are plugged in.

#include <fcntl.h>

#include <cerrno>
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
// device or one of its partitions) and its files, through the desktop's mount or a
// read-only one of exam-disk's own (root only).
struct StickFindings {
  std::optional<BlockDevice> target;
  std::string unusable;  // why there is nothing to check, in the staff's language
  FilesRead files = FilesRead::kNot;
  std::string files_unread;  // why, when the files were not read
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
    const DriveFindings drive = ProbeStickMount(platform::DriveA::MountPoint(*mount_point));
    if (drive.mount) found.files = FilesRead::kOthersMount;
    found.facts = drive.facts;
  } else {
    int error = 0;
    if (const std::optional<PrivateMount> mount = PrivateMount::Mount(*found.target, error)) {
      const DriveFindings drive = ProbeStickMount(platform::DriveA::MountPoint(mount->path()));
      if (drive.mount) found.files = FilesRead::kOwnReadOnlyMount;
      found.facts = drive.facts;
    } else {
      found.files_unread = error == EPERM ? std::string(StaffText("only root may mount it"))
                                          : Fill(StaffText("it cannot be mounted read-only (%s)"),
                                                 {std::strerror(error)});
    }
  }
  if (found.files == FilesRead::kNot) {
    if (found.files_unread.empty()) found.files_unread = StaffText("it is not mounted");
    found.facts = DiskFacts{};
    int error = 0;
    ProbeDevice(*found.target, false, found.facts, error);
  }
  found.problems = StickProblems(found.facts, found.files);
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
    result.result = found.files != FilesRead::kNot
                        ? std::string(StaffText("ready"))
                        : Fill(StaffText("ready (on %1$s; run tag, login record and free space not "
                                         "checked: %2$s)"),
                               {found.target->Path(), found.files_unread});
    return result;
  }
  MendPlaces places;
  places.device = found.target;
  places.disk = stick.disk;
  places.mounted = found.files == FilesRead::kOthersMount;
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
