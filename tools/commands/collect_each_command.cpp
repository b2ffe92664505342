// collect --each: the sticks of a room collected one after another as they are plugged in.

#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <string>

#include "exam_disk/commands/box_report.h"
#include "exam_disk/commands/cli.h"
#include "exam_disk/commands/collect_disk.h"
#include "exam_disk/probes/exam_stick.h"
#include "exam_disk/probes/stick_watcher.h"
#include "exam_disk/words/staff_text.h"

namespace exam_disk {
namespace {

// How long a stick that exam-disk may not mount itself is given to be mounted by the
// desktop's automounter.
constexpr std::chrono::seconds kDesktopMountWait{20};

// Collects the stick's EXAMDISK file system: from a read-only mount of its own where
// exam-disk may mount (root), else from the desktop's mount.
DiskOutcome CollectStick(const StickFacts& stick, Collection& collection, std::ostream& out,
                         std::ostream& err) {
  const ExamFileSystem found = FindExamFileSystem(stick);
  if (!found.device) {
    out << Fill(StaffText("not collected: %s"), {found.unusable}) << '\n';
    return {};
  }
  int error = 0;
  if (const std::optional<PrivateMount> mount = PrivateMount::Mount(*found.device, error)) {
    return CollectDisk(platform::DriveA::MountPoint(mount->path()), collection, out, err);
  }
  if (error != EPERM) {
    out << Fill(StaffText("not collected: %1$s cannot be mounted read-only (%2$s)"),
                {found.device->Path(), std::strerror(error)})
        << '\n';
    return {};
  }
  if (const std::optional<std::string> point = WaitForMount(*found.device, kDesktopMountWait)) {
    return CollectDisk(platform::DriveA::MountPoint(*point), collection, out, err);
  }
  out << Fill(StaffText("not collected: %s is not mounted, and only root may mount it: run "
                        "exam-disk as root, or let the desktop mount the stick"),
              {found.device->Path()})
      << '\n';
  return {};
}

}  // namespace

int CollectEachCommand(Collection& collection, std::ostream& out, std::ostream& err) {
  std::string problem;
  const std::unique_ptr<StickWatcher> watcher = StickWatcher::Start(problem);
  if (!watcher) {
    err << "exam-disk: collect: " << problem << "\n";
    return kExitProblem;
  }
  ReportWatchStart(watcher->Present(), out);
  CollectTally tally;
  bool all_well = true;
  std::size_t number = 0;
  while (true) {
    const WatchItem item = watcher->Next();
    if (const auto* end = std::get_if<WatchEnd>(&item)) {
      out << (*end == WatchEnd::kInterrupted ? StaffText("ended by Ctrl-C")
                                             : StaffText("ended: no more input (Ctrl-D)"))
          << '\n';
      PrintCollectSummary(tally, collection.folder, collection.state, collection.roster, true, out);
      return all_well ? kExitOk : kExitProblem;
    }
    const auto* arrived = std::get_if<StickArrived>(&item);
    if (arrived == nullptr) continue;
    const StickFacts stick = ReadStickFacts(arrived->disk);
    // TRANSLATORS: the stick's number in this run, then what it is.
    out << Fill(StaffText("stick %1$s: %2$s"), {std::to_string(++number), StickTitle(stick)})
        << '\n'
        << std::flush;
    const DiskOutcome outcome = CollectStick(stick, collection, out, err);
    outcome.CountIn(tally);
    all_well = all_well && outcome.result != DiskResult::kNotCollected && !outcome.flagged;
    out << StaffText("next stick") << '\n' << std::flush;
  }
}

}  // namespace exam_disk
