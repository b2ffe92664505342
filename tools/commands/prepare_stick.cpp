#include "exam_disk/commands/prepare_stick.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "exam_disk/commands/check_report.h"
#include "exam_disk/commands/prepare_report.h"
#include "exam_disk/probes/device_probe.h"
#include "exam_disk/probes/fat_image.h"
#include "exam_disk/rules/record_text.h"
#include "exam_disk/words/staff_text.h"

namespace exam_disk {
namespace {

PrepareResult Refused(const BlockDevice& disk, const std::vector<std::string>& reasons,
                      std::ostream& err) {
  for (const std::string& reason : reasons) {
    SayAbout(err, disk, Fill(StaffText("refused: %s"), {reason}));
  }
  return {PrepareOutcome::kRefused, reasons.front()};
}

PrepareResult Failed(const BlockDevice& device, const std::string& reason, std::ostream& err) {
  SayAbout(err, device, reason);
  return {PrepareOutcome::kFailed, reason};
}

// Every reason not to erase the stick as surveyed, in the staff's words.
std::vector<std::string> Decide(const HeldStick& stick, const StickSurvey& survey,
                                const PrepareOptions& options) {
  std::vector<std::string> reasons = RefusalTexts(FindRefusals(survey.layout), survey.layout);
  if (reasons.empty() && options.refusal) {
    if (std::optional<std::string> extra = options.refusal(stick, survey))
      reasons.push_back(*extra);
  }
  return reasons;
}

bool Confirmed(const BlockDevice& disk, const ToolIo& io) {
  // TRANSLATORS: the question before erasing; the answer that goes on is "yes" or its
  // translation.
  io.out << Fill(StaffText("Everything on %s will be erased. Type yes to go on: "), {disk.Path()})
         << std::flush;
  std::string answer;
  const bool read = static_cast<bool>(std::getline(io.in, answer));
  // An answer that came from a terminal ended its line there already.
  if (!read || ::isatty(STDIN_FILENO) != 1) io.out << "\n";
  if (!read) return false;
  while (!answer.empty() && (answer.back() == '\r' || answer.back() == ' ')) answer.pop_back();
  return answer == "yes" || answer == StaffText("yes");
}

// The new file system, made in memory and written through the held descriptor.
std::optional<std::string> Erase(const HeldStick& stick, const StickSurvey& survey) {
  FatImageRequest request;
  request.bytes = survey.target.bytes;
  request.sector_size = survey.sector_size;
  request.hidden_sectors = survey.target.offset / survey.sector_size;
  request.geometry = survey.geometry;
  ImageFailure failure;
  const std::optional<FatImage> image = MakeExamImage(request, failure);
  if (!image && !failure.missing_program.empty()) {
    // TRANSLATORS: a program prepare runs, then the Debian package that has it.
    return Fill(StaffText("%1$s is not installed (package %2$s): the stick is unchanged"),
                {failure.missing_program, failure.package});
  }
  if (!image) {
    // TRANSLATORS: what mkfs.fat or mmd said.
    return Fill(StaffText("the new file system could not be made, the stick is unchanged: %s"),
                {failure.output});
  }
  if (const int error = WriteImage(*image, stick.fd(), survey.target.offset, survey.sector_size);
      error != 0) {
    // TRANSLATORS: the system's words for the failed write.
    return Fill(StaffText("writing the new file system failed (%s): the stick was taken out or "
                          "is broken; run prepare again"),
                {std::strerror(error)});
  }
  return std::nullopt;
}

// The new file system as check reads it: label, dirty flag, fsck.fat -n.
PrepareResult Verify(const HeldStick& stick, const StickSurvey& survey, std::ostream& out) {
  const BlockDevice& target = survey.target.device;
  // TRANSLATORS: the device that now holds the exam disk's file system, then its label.
  out << Fill(StaffText("made a FAT file system labelled %2$s on %1$s"),
              {target.Path(), kExamDiskLabel})
      << "\n";
  DiskFacts facts;
  int error = 0;
  ProbeDevice(target, false, facts, error);
  PrintFileSystemLines(facts, target, false, error, out);
  std::vector<Problem> problems;
  for (const Problem problem : FindProblems(facts)) {
    if (problem != Problem::kNotMounted) problems.push_back(problem);
  }
  if (!problems.empty()) {
    MendPlaces places;
    places.device = target;
    places.disk = stick.disk();
    PrintVerdict(problems, facts, places, out);
    return {PrepareOutcome::kFailed, StaffText("the new file system has problems")};
  }
  out << StaffText("the stick is an exam disk: mount it at drive A: and run exam-disk check")
      << "\n";
  return {PrepareOutcome::kPrepared, ""};
}

}  // namespace

int PrepareResult::ExitStatus() const { return outcome == PrepareOutcome::kPrepared ? 0 : 1; }

PrepareResult PrepareHeldStick(const HeldStick& stick, const PrepareOptions& options,
                               const ToolIo& io) {
  const StickSurvey shown = SurveyStick(stick);
  PrintStick(stick, shown, io.out);
  if (const std::vector<std::string> reasons = Decide(stick, shown, options); !reasons.empty()) {
    return Refused(stick.disk(), reasons, io.err);
  }
  if (!options.assume_yes && !Confirmed(stick.disk(), io)) {
    io.err << "exam-disk: prepare: " << StaffText("nothing erased") << "\n";
    return {PrepareOutcome::kDeclined, StaffText("nothing erased")};
  }
  // Whatever happened while the question waited: the same disk, and still free to erase.
  const StickSurvey now = SurveyStick(stick);
  if (const std::vector<IdentityChange> changes = IdentityChanges(shown.identity, now.identity);
      !changes.empty()) {
    return Refused(stick.disk(), {ChangeText(changes)}, io.err);
  }
  if (const std::vector<std::string> reasons = Decide(stick, now, options); !reasons.empty()) {
    return Refused(stick.disk(), reasons, io.err);
  }
  if (const std::optional<std::string> failure = Erase(stick, now)) {
    return Failed(now.target.device, *failure, io.err);
  }
  return Verify(stick, now, io.out);
}

PrepareResult PrepareStickAt(const std::string& device_path, const PrepareOptions& options,
                             const ToolIo& io) {
  int error = 0;
  const std::optional<BlockDevice> named = BlockDeviceAtPath(device_path, error);
  if (!named) {
    const std::string reason = error == ENOTBLK ? std::string(StaffText("not a block device"))
                                                : std::string(std::strerror(error));
    io.err << "exam-disk: prepare: " << EscapeTsv(device_path) << ": " << reason << "\n";
    return {PrepareOutcome::kRefused, reason};
  }
  const std::optional<HeldStick> stick = HeldStick::Open(*named, error);
  if (!stick) {
    return Failed(WholeDiskOf(*named),
                  Fill(StaffText("cannot be opened (%s): run as root"), {std::strerror(error)}),
                  io.err);
  }
  return PrepareHeldStick(*stick, options, io);
}

}  // namespace exam_disk
