#include <array>

#include "exam_disk/commands/commands.h"
#include "exam_disk/commands/prepare_stick.h"
#include "exam_disk/words/staff_text.h"

namespace exam_disk {

int PrepareCommand(const std::string& device, bool assume_yes, std::istream& in, std::ostream& out,
                   std::ostream& err) {
  PrepareOptions options;
  options.assume_yes = assume_yes;
  return PrepareStickAt(device, options, ToolIo{in, out, err}).ExitStatus();
}

int PrepareMain(std::span<const std::string> args, const ToolIo& io) {
  static constexpr std::array<OptionSpec, 2> kOptions = {{{"--yes"}, {"--each"}}};
  const auto parsed = ParseArguments("prepare", args, kOptions);
  if (!parsed.ok()) return BadUsage(io.err, parsed.problem().text);
  const Arguments& given = parsed.value();
  if (given.help) return Usage(io.out);
  if (given.Has("--each")) {
    if (!given.operands.empty()) {
      return BadUsage(io.err, StaffText("prepare: --each takes the sticks plugged in while it "
                                        "runs: give no DEVICE"));
    }
    return PrepareEachCommand(given.Has("--yes"), io);
  }
  if (given.operands.size() != 1) return BadUsage(io.err, StaffText("prepare: give one DEVICE"));
  return PrepareCommand(given.operands.front(), given.Has("--yes"), io.in, io.out, io.err);
}

}  // namespace exam_disk
