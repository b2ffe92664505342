#pragma once

#include <istream>
#include <map>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "disk/result.h"

namespace exam_disk {

// Where a command reads its answers and writes its output and its errors.
struct ToolIo {
  std::istream& in;
  std::ostream& out;
  std::ostream& err;
};

// One option a command takes. A flag has no missing_value; an option with a value has the
// message for a missing or empty value (a catalogue text, "%s" the option as typed).
struct OptionSpec {
  std::string_view name;
  const char* missing_value = nullptr;
};

// A command's arguments as its options read them: each option given (a flag with an empty
// value; for an option given twice, the last value), the operands in order, and whether
// help was asked for.
struct Arguments {
  bool help = false;
  std::map<std::string, std::string, std::less<>> options;
  std::vector<std::string> operands;

  bool Has(std::string_view name) const { return options.contains(name); }
  std::optional<std::string> Value(std::string_view name) const;
};

// Why a command's arguments are bad usage, in the staff's language.
struct UsageProblem {
  std::string text;
};

// Reads args (after the command's name) by the command's options: "--name VALUE" and
// "--name=VALUE" for an option with a value; "--help" or "-h" anywhere before "--" asks
// for help; "--" ends the options; anything else that starts with "-" is an unknown
// option; the rest are operands.
disk::Result<Arguments, UsageProblem> ParseArguments(std::string_view command,
                                                     std::span<const std::string> args,
                                                     std::span<const OptionSpec> options);

// Writes "exam-disk: PROBLEM" and the hint to the help on err; returns the exit status of
// bad usage.
int BadUsage(std::ostream& err, std::string_view problem);

// Writes the usage of every command; returns the exit status 0.
int Usage(std::ostream& out);

}  // namespace exam_disk
