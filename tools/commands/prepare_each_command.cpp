// prepare --each: a box of sticks made exam disks one after another as they are plugged in.

#include <algorithm>
#include <cstring>
#include <sstream>
#include <streambuf>
#include <string>

#include "exam_disk/commands/box_report.h"
#include "exam_disk/commands/cli.h"
#include "exam_disk/commands/commands.h"
#include "exam_disk/commands/prepare_stick.h"
#include "exam_disk/probes/held_stick.h"
#include "exam_disk/probes/stick_watcher.h"
#include "exam_disk/words/staff_text.h"

namespace exam_disk {
namespace {

constexpr const char* kPrepared = N_("prepared");
constexpr const char* kNotPrepared = N_("not prepared");

// Standard input for prepare's question, read through the watcher: a line typed after the
// question is asked, or the end of the input when Ctrl-C or Ctrl-D ends the watch or the
// stick asked about is pulled out meanwhile.
class AnswerBuffer : public std::streambuf {
 public:
  AnswerBuffer(StickWatcher& watcher, const BlockDevice& disk) : watcher_(watcher), disk_(disk) {}
  bool stick_left() const { return stick_left_; }

 protected:
  int_type underflow() override {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    if (done_) return traits_type::eof();
    const AnswerLine answer = watcher_.ReadLine(disk_);
    if (!answer.line) {
      done_ = true;
      stick_left_ = answer.asked_left;
      return traits_type::eof();
    }
    line_ = *answer.line + "\n";
    setg(line_.data(), line_.data(), line_.data() + line_.size());
    return traits_type::to_int_type(*gptr());
  }

 private:
  StickWatcher& watcher_;
  const BlockDevice& disk_;
  std::string line_;
  bool done_ = false;
  bool stick_left_ = false;
};

BoxTally::Stick PrepareArrived(StickWatcher& watcher, const BlockDevice& disk, bool assume_yes,
                               const PrepareOptions::Refusal& refusal, const ToolIo& io) {
  BoxTally::Stick result;
  result.title = StickTitle(ReadStickFacts(disk));
  int error = 0;
  const std::optional<HeldStick> stick = HeldStick::Open(disk, error);
  if (!stick) {
    result.result =
        Fill(StaffText("not prepared: cannot be opened (%s): run as root"), {std::strerror(error)});
    return result;
  }
  PrepareOptions options;
  options.assume_yes = assume_yes;
  // The watcher never offers a disk that was there before; this holds it to that.
  const std::vector<BlockDevice> present = watcher.Present();
  options.refusal = [&present, &refusal](const HeldStick& held,
                                         const StickSurvey& survey) -> std::optional<std::string> {
    if (std::find(present.begin(), present.end(), held.disk()) != present.end()) {
      return std::string(StaffText("it was there before prepare --each started"));
    }
    return refusal ? refusal(held, survey) : std::nullopt;
  };
  AnswerBuffer answers(watcher, disk);
  std::istream in(&answers);
  // With --yes the details of each stick are kept back and shown only when it fails.
  std::ostringstream details;
  const PrepareResult prepared = PrepareHeldStick(
      *stick, options, assume_yes ? ToolIo{in, details, details} : ToolIo{in, io.out, io.err});
  result.good = prepared.outcome == PrepareOutcome::kPrepared;
  if (prepared.outcome == PrepareOutcome::kFailed) io.out << details.str();
  if (result.good) {
    result.result = StaffText("prepared");
  } else if (answers.stick_left()) {
    result.result = StaffText("not prepared: pulled out before the answer; nothing erased");
  } else if (prepared.outcome == PrepareOutcome::kRefused) {
    result.result = Fill(StaffText("refused: %s"), {prepared.reason});
  } else {
    result.result = Fill(StaffText("not prepared: %s"), {prepared.reason});
  }
  return result;
}

}  // namespace

int PrepareEachCommand(bool assume_yes, const PrepareOptions::Refusal& refusal, const ToolIo& io) {
  return RunBoxOfSticks({"prepare", kPrepared, kNotPrepared,
                         [&](StickWatcher& watcher, const BlockDevice& disk) {
                           return PrepareArrived(watcher, disk, assume_yes, refusal, io);
                         }},
                        io);
}

}  // namespace exam_disk
