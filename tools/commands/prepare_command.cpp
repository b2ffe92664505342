#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "exam_disk/commands/check_report.h"
#include "exam_disk/commands/cli.h"
#include "exam_disk/commands/commands.h"
#include "exam_disk/probes/device_probe.h"
#include "exam_disk/probes/fat_programs.h"
#include "exam_disk/probes/volume_label.h"
#include "exam_disk/rules/mount_table.h"
#include "exam_disk/rules/record_text.h"
#include "exam_disk/words/staff_text.h"

namespace exam_disk {
namespace {

std::string Size(std::uint64_t bytes) {
  std::array<char, 32> text{};
  const double gib = static_cast<double>(bytes) / (1024.0 * 1024.0 * 1024.0);
  if (gib >= 1.0) {
    std::snprintf(text.data(), text.size(), "%.1f GiB", gib);
  } else {
    std::snprintf(text.data(), text.size(), "%.1f MiB",
                  static_cast<double>(bytes) / (1024.0 * 1024.0));
  }
  return text.data();
}

std::string RefusalText(Refusal refusal, const StickLayout& layout) {
  switch (refusal) {
    case Refusal::kNotRemovable:
      return StaffText("it is not a removable device");
    case Refusal::kSystemDisk:
      return StaffText(
          "it is a system disk (it holds the system's file systems or swap, or "
          "is in use by the system)");
    case Refusal::kMounted: {
      std::string where;
      for (const std::string& mount_point : layout.mount_points) {
        where += (where.empty() ? "" : ", ") + EscapeTsv(mount_point);
      }
      // TRANSLATORS: the folders where the device or its partitions are mounted.
      return Fill(StaffText("it is mounted (%s): unmount it first"), {where});
    }
    case Refusal::kSeveralPartitions:
      return StaffText("it holds more than one partition");
    case Refusal::kEmptyPartitionTable:
      return StaffText(
          "it holds a partition table without partitions: remove it (wipefs -a) "
          "or make one partition");
  }
  return {};
}

// "exam-disk: prepare: /dev/sdb: " and the text.
void Say(std::ostream& err, const BlockDevice& device, const std::string& text) {
  err << "exam-disk: prepare: " << device.Path() << ": " << text << "\n";
}

bool Confirmed(std::istream& in, std::ostream& out, const BlockDevice& disk) {
  // TRANSLATORS: the question before erasing; the answer that goes on is "yes" or its
  // translation.
  out << Fill(StaffText("Everything on %s will be erased. Type yes to go on: "), {disk.Path()})
      << std::flush;
  std::string answer;
  const bool read = static_cast<bool>(std::getline(in, answer));
  // An answer that came from a terminal ended its line there already.
  if (!read || ::isatty(STDIN_FILENO) != 1) out << "\n";
  if (!read) return false;
  while (!answer.empty() && (answer.back() == '\r' || answer.back() == ' ')) answer.pop_back();
  return answer == "yes" || answer == StaffText("yes");
}

}  // namespace

int PrepareCommand(const std::string& device_path, bool assume_yes, std::istream& in,
                   std::ostream& out, std::ostream& err) {
  int error = 0;
  const std::optional<BlockDevice> named = BlockDeviceAtPath(device_path, error);
  if (!named) {
    err << "exam-disk: prepare: " << EscapeTsv(device_path) << ": "
        << (error == ENOTBLK ? std::string(StaffText("not a block device"))
                             : std::string(std::strerror(error)))
        << "\n";
    return kExitProblem;
  }
  const BlockDevice disk = WholeDiskOf(*named);
  const StickFacts stick = ReadStickFacts(disk);

  StickLayout layout;
  layout.removable = stick.removable;
  layout.in_use_by_system = stick.in_use_by_system;
  layout.partitions = stick.partitions.size();
  layout.named_partition_is_other =
      *named != disk && (stick.partitions.size() != 1 || stick.partitions.front() != *named);
  for (const MountEntry& mount : ParseMountInfo(ReadMountInfoText())) {
    bool ours = mount.major == disk.major && mount.minor == disk.minor;
    for (const BlockDevice& partition : stick.partitions) {
      ours = ours || (mount.major == partition.major && mount.minor == partition.minor);
    }
    if (ours) layout.mount_points.push_back(mount.mount_point);
  }
  const BlockDevice target = stick.partitions.size() == 1 ? stick.partitions.front() : disk;
  std::string model = stick.vendor;
  if (!stick.model.empty()) model += (model.empty() ? "" : " ") + stick.model;
  model = EscapeTsv(model);
  // TRANSLATORS: the device, its vendor and model, and its size.
  out << Fill(StaffText("device: %1$s, %2$s, %3$s"), {disk.Path(), model, Size(stick.size_bytes)})
      << "\n";
  if (target == disk) {
    out << StaffText("layout: the whole device, no partitions") << "\n";
  } else {
    // TRANSLATORS: the single partition the file system goes on.
    out << Fill(StaffText("layout: one partition, %s"), {target.Path()}) << "\n";
  }
  // The partition table is read only once nothing else refuses the device.
  const std::vector<Refusal> refusals = FindRefusals(layout);
  for (const Refusal refusal : refusals) {
    Say(err, disk, Fill(StaffText("refused: %s"), {RefusalText(refusal, layout)}));
  }
  if (!refusals.empty()) return kExitProblem;
  // The whole device is read for its partition table (root may; others get told below).
  Fd disk_fd = OpenBlockDevice(disk, O_RDONLY, error);
  if (!disk_fd.valid()) {
    Say(err, disk, Fill(StaffText("cannot be opened (%s): run as root"), {std::strerror(error)}));
    return kExitProblem;
  }
  layout.partition_table = ProbeSignatures(disk_fd.get()).partition_table;
  disk_fd = Fd();
  if (layout.partition_table && stick.partitions.empty()) {
    Say(err, disk,
        Fill(StaffText("refused: %s"), {RefusalText(Refusal::kEmptyPartitionTable, layout)}));
    return kExitProblem;
  }

  if (!assume_yes && !Confirmed(in, out, disk)) {
    err << "exam-disk: prepare: " << StaffText("nothing erased") << "\n";
    return kExitProblem;
  }

  const std::optional<std::string> mkfs = FindFatProgram("mkfs.fat");
  if (!mkfs) {
    Say(err, target, StaffText("mkfs.fat is not installed (package dosfstools)"));
    return kExitProblem;
  }
  // One descriptor, checked to be the device, is what mkfs.fat writes to; mkfs.fat opens
  // it exclusively, so a mount made meanwhile makes it fail.
  const Fd target_fd = OpenBlockDevice(target, O_RDONLY, error);
  if (!target_fd.valid()) {
    Say(err, target, Fill(StaffText("cannot be opened (%s): run as root"), {std::strerror(error)}));
    return kExitProblem;
  }
  std::vector<std::string> args = {"mkfs.fat", "-n", kExamDiskLabel};
  // A whole device takes the file system as it is, with no partition table made up.
  if (target == disk) args.insert(args.end(), {"-I", "--mbr=n"});
  args.emplace_back(kChildDevicePath);
  const ProgramRun run = RunFatProgram(*mkfs, args, target_fd.get());
  if (!run.started || run.exit_status != 0) {
    Say(err, target, StaffText("mkfs.fat failed:"));
    err << run.output;
    return kExitProblem;
  }
  // TRANSLATORS: the device that now holds the exam disk's file system, then its label.
  out << Fill(StaffText("made a FAT file system labelled %2$s on %1$s"),
              {target.Path(), kExamDiskLabel})
      << "\n";

  DiskFacts facts;
  ProbeDevice(target, false, facts, error);
  PrintFileSystemLines(facts, target, false, error, out);
  std::vector<Problem> problems;
  for (const Problem problem : FindProblems(facts)) {
    if (problem != Problem::kNotMounted) problems.push_back(problem);
  }
  if (!problems.empty()) {
    MendPlaces places;
    places.device = target;
    places.disk = disk;
    PrintVerdict(problems, facts, places, out);
    return kExitProblem;
  }
  out << StaffText("the stick is an exam disk: mount it at drive A: and run exam-disk check")
      << "\n";
  return kExitOk;
}

int PrepareMain(std::span<const std::string> args, const ToolIo& io) {
  static constexpr std::array<OptionSpec, 1> kOptions = {{{"--yes"}}};
  const auto parsed = ParseArguments("prepare", args, kOptions);
  if (!parsed.ok()) return BadUsage(io.err, parsed.problem().text);
  const Arguments& given = parsed.value();
  if (given.help) return Usage(io.out);
  if (given.operands.size() != 1) return BadUsage(io.err, StaffText("prepare: give one DEVICE"));
  return PrepareCommand(given.operands.front(), given.Has("--yes"), io.in, io.out, io.err);
}

}  // namespace exam_disk
