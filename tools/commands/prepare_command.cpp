#include <array>

#include "exam_disk/commands/commands.h"
#include "exam_disk/commands/prepare_record.h"
#include "exam_disk/commands/prepare_stick.h"
#include "exam_disk/words/staff_text.h"

namespace exam_disk {

int PrepareCommand(const std::string& device, bool assume_yes, const RecordOptions& record,
                   const ToolIo& io) {
  PrepareOptions options;
  options.assume_yes = assume_yes;
  options.refusal = RecordRefusal(record);
  return PrepareStickAt(device, options, io).ExitStatus();
}

int PrepareMain(std::span<const std::string> args, const ToolIo& io) {
  static constexpr std::array<OptionSpec, 4> kOptions = {
      {{"--yes"},
       {"--each"},
       // TRANSLATORS: the value is the option, --collected-in.
       {"--collected-in", N_("prepare: %s needs a FOLDER")},
       {"--discard-record"}}};
  const auto parsed = ParseArguments("prepare", args, kOptions);
  if (!parsed.ok()) return BadUsage(io.err, parsed.problem().text);
  const Arguments& given = parsed.value();
  if (given.help) return Usage(io.out);
  const RecordOptions record{given.Value("--collected-in"), given.Has("--discard-record")};
  if (record.collected_in && record.discard) {
    return BadUsage(io.err, StaffText("prepare: --collected-in and --discard-record do not go "
                                      "together"));
  }
  if (given.Has("--each")) {
    if (!given.operands.empty()) {
      return BadUsage(io.err, StaffText("prepare: --each takes the sticks plugged in while it "
                                        "runs: give no DEVICE"));
    }
    return PrepareEachCommand(given.Has("--yes"), RecordRefusal(record), io);
  }
  if (given.operands.size() != 1) return BadUsage(io.err, StaffText("prepare: give one DEVICE"));
  return PrepareCommand(given.operands.front(), given.Has("--yes"), record, io);
}

}  // namespace exam_disk
