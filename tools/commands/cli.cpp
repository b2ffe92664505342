/*
 * Picks the command named by the first argument and runs it with the remaining arguments and the
 * caller's three streams. Help and version requests are answered before the command table is
 * searched, and a command's return value is passed on unchanged as the exit code. A new command
 * can be reached only once it has a row in that table.
 */
#include "exam_disk/commands/cli.h"

#include <array>
#include <iostream>
#include <string_view>

#include "exam_disk/commands/arguments.h"
#include "exam_disk/commands/commands.h"
#include "exam_disk/words/staff_text.h"

#ifndef EXAM_DISK_VERSION
#error "EXAM_DISK_VERSION is set by the build"
#endif

namespace exam_disk {
namespace {

// Each command reads its own arguments (those after its name).
struct CommandEntry {
  std::string_view name;
  int (*run)(std::span<const std::string> args, const ToolIo& io);
};

constexpr std::array<CommandEntry, 6> kCommands = {{
    {"status", StatusMain},
    {"read", ReadMain},
    {"clear-tag", ClearTagMain},
    {"check", CheckMain},
    {"prepare", PrepareMain},
    {"collect", CollectMain},
}};

}  // namespace

// Callers that pass no input stream get std::cin.
int RunExamDisk(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
  return RunExamDisk(args, std::cin, out, err);
}

int RunExamDisk(std::span<const std::string> args, std::istream& in, std::ostream& out,
                std::ostream& err) {
  if (args.empty()) return BadUsage(err, StaffText("no command given"));
  const std::string& command = args.front();
  if (command == "--help" || command == "-h") return Usage(out);
  if (command == "--version") {
    out << "exam-disk " << EXAM_DISK_VERSION << "\n";
    return kExitOk;
  }
  for (const CommandEntry& entry : kCommands) {
    if (entry.name == command) return entry.run(args.subspan(1), ToolIo{in, out, err});
  }
  // A lone "-" is too short to be an option, so it is reported as an unknown command.
  if (command.size() > 1 && command[0] == '-') {
    return BadUsage(err, Fill(StaffText("unknown option '%s'"), {command}));
  }
  return BadUsage(err, Fill(StaffText("unknown command '%s'"), {command}));
}

}  // namespace exam_disk
