/*
 * Splits the words after a command's name into options, operands and a help flag, judged against
 * that command's own option table. Parsing runs left to right and stops at the first word it
 * cannot accept, so a caller gets either complete Arguments or one finished message. BadUsage
 * prints such a message and supplies the exit code to return.
 */
#include "exam_disk/commands/arguments.h"

#include <algorithm>

#include "exam_disk/commands/cli.h"
#include "exam_disk/words/staff_text.h"

namespace exam_disk {
namespace {

bool IsHelp(std::string_view arg) { return arg == "--help" || arg == "-h"; }

const OptionSpec* FindOption(std::span<const OptionSpec> options, std::string_view name) {
  const auto found = std::find_if(options.begin(), options.end(),
                                  [&](const OptionSpec& option) { return option.name == name; });
  return found == options.end() ? nullptr : &*found;
}

}  // namespace

std::optional<std::string> Arguments::Value(std::string_view name) const {
  const auto found = options.find(name);
  if (found == options.end()) return std::nullopt;
  return found->second;
}

disk::Result<Arguments, UsageProblem> ParseArguments(std::string_view command,
                                                     std::span<const std::string> args,
                                                     std::span<const OptionSpec> options) {
  Arguments parsed;
  bool options_done = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A lone "-" counts as an operand, and so does whatever follows "--", even "--help".
    if (options_done || arg.size() < 2 || arg[0] != '-') {
      parsed.operands.push_back(arg);
      continue;
    }
    if (arg == "--") {
      options_done = true;
      continue;
    }
    if (IsHelp(arg)) {
      parsed.help = true;
      continue;
    }
    const std::size_t equals = arg.find('=');
    const std::string name = arg.substr(0, equals);
    const OptionSpec* option = FindOption(options, name);
    if (option == nullptr) {
      // TRANSLATORS: the command (read, prepare, ...), then the option as typed.
      return UsageProblem{Fill(StaffText("%1$s: unknown option '%2$s'"), {command, arg})};
    }
    // An option with no missing_value text is a plain flag: "--each" is accepted, while "--each=1"
    // is refused as unknown.
    if (option->missing_value == nullptr) {
      if (equals != std::string::npos) {
        return UsageProblem{Fill(StaffText("%1$s: unknown option '%2$s'"), {command, arg})};
      }
      parsed.options[name];
      continue;
    }
    std::string value;
    if (equals != std::string::npos) {
      value = arg.substr(equals + 1);
    } else if (i + 1 < args.size()) {
      // The next word is taken even if it starts with a dash: "--roster --each" makes "--each" the
      // file name.
      value = args[++i];
    }
    // Both "--roster=" and a final "--roster" with nothing after it end here.
    if (value.empty()) return UsageProblem{Fill(StaffText(option->missing_value), {name})};
    // A repeated option keeps its last value.
    parsed.options[name] = std::move(value);
  }
  return parsed;
}

int BadUsage(std::ostream& err, std::string_view problem) {
  err << "exam-disk: " << problem << '\n' << StaffText("Try 'exam-disk --help'.") << '\n';
  return kExitUsage;
}

}  // namespace exam_disk
