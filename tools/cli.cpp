/*
 * Reads the command line, picks one command and returns its exit status. Arguments are checked
 * before a command runs, so bad usage touches neither the drive nor a file. Requested help goes to
 * the output stream and counts as success, while complaints go to the error stream with a status
 * of their own. Messages pass through the translation lookup when they are printed, not when they
 * are defined.
 */
#include "exam_disk/cli.h"

#include <array>
#include <string_view>
#include <vector>

#include "exam_disk/commands.h"
#include "exam_disk/text.h"

#ifndef EXAM_DISK_VERSION
#error "EXAM_DISK_VERSION is set by the build"
#endif

namespace exam_disk {
namespace {

// The usage, one message of the catalogue per paragraph or command, so that a translator
// sees whole paragraphs and rewraps them; command names and options stay as they are.
struct UsagePart {
  // Holds the untranslated message, since the table is built at compile time. Usage() looks up the
  // translation.
  const char* text;
  bool blank_line_before;
};

// The size must match the number of entries: one entry too many does not compile, and one too few
// leaves a last part whose text is null. Each text ends in its own line feed, so the flag adds
// just the empty line between paragraphs.
constexpr std::array<UsagePart, 9> kUsage = {{
    {N_("Usage: exam-disk status\n"
        "       exam-disk read [--json] FILE...\n"
        "       exam-disk clear-tag\n"
        "       exam-disk --help | --version\n"),
     false},
    {N_("Looks after the exam disk of exam-login. Drive A: is the folder named by the\n"
        "environment variable EXAM_LOGIN_DRIVE_A, else the disk mounted at /media/floppy0.\n"),
     true},
    {N_("Commands:\n"), true},
    {N_("  status      Tell whether a disk is in drive A:, whether it carries a run tag\n"
        "              (A:\\RUN.TAG, with its attributes) and whether it holds a login record\n"
        "              (A:\\Source\\test20.nam), decoded, or why that record is not valid.\n"
        "              A run tag is shown but is no problem: a running exam-login keeps one.\n"),
     false},
    {N_("  read FILE...\n"
        "              Decode login record files, one line each: file, ticket number, name\n"
        "              and paper code, separated by tabs. Backslash, tab, line feed, carriage\n"
        "              return and other control characters are written as \\\\ \\t \\n \\r \\xNN.\n"
        "              A file that is not a valid record is reported on stderr with the\n"
        "              offset where it goes wrong; the other files are still read. Only\n"
        "              regular files up to 1 MiB are read.\n"),
     false},
    {N_("    --json    One JSON object per line instead:\n"
        "              {\"file\":...,\"ticket\":...,\"name\":...,\"paper_code\":...}\n"),
     false},
    {N_("  clear-tag   Remove a run tag left behind by an exam-login that did not end\n"
        "              normally (killed, machine failed). Do not use it while exam-login runs\n"
        "              on that disk.\n"),
     false},
    {N_("Texts are shown in UTF-8. Nothing on the disk is changed except by clear-tag.\n"), true},
    {N_("Exit status:\n"
        "  0  status: a disk is there and any login record on it is valid;\n"
        "     read: every file decoded; clear-tag: no run tag is left\n"
        "  1  a problem was found: no disk, a login record that cannot be read or is not\n"
        "     valid, a file that did not decode, a run tag that could not be removed\n"
        "  2  bad usage\n"),
     true},
}};

int Usage(std::ostream& out) {
  for (const UsagePart& part : kUsage) {
    if (part.blank_line_before) out << '\n';
    out << StaffText(part.text);
  }
  return kExitOk;
}

// problem is already in the staff's language.
int BadUsage(std::ostream& err, std::string_view problem) {
  err << "exam-disk: " << problem << '\n' << StaffText("Try 'exam-disk --help'.") << '\n';
  return kExitUsage;
}

bool IsHelp(std::string_view arg) { return arg == "--help" || arg == "-h"; }

}  // namespace

int RunExamDisk(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
  // Must come first, because front() and subspan(1) below need at least one argument.
  if (args.empty()) return BadUsage(err, StaffText("no command given"));
  const std::string& command = args.front();
  if (IsHelp(command)) {
    return Usage(out);
  }
  if (command == "--version") {
    out << "exam-disk " << EXAM_DISK_VERSION << "\n";
    return kExitOk;
  }
  const std::span<const std::string> rest = args.subspan(1);

  if (command == "read") {
    LineFormat format = LineFormat::kTsv;
    std::vector<std::string> files;
    bool options_done = false;
    for (const std::string& arg : rest) {
      // Only the first "--" is swallowed. What follows is a file name even if it looks like an
      // option, so "read -- --json" reads a file called "--json".
      if (!options_done && arg == "--") {
        options_done = true;
      } else if (!options_done && IsHelp(arg)) {
        // Arguments are taken from left to right: "read a --help" prints the usage, but "read -x
        // --help" has already failed at "-x".
        return Usage(out);
      } else if (!options_done && arg == "--json") {
        format = LineFormat::kJson;
      } else if (!options_done && arg.size() > 1 && arg[0] == '-') {
        // The length test lets a lone "-" through as a file name.
        return BadUsage(err, Fill(StaffText("read: unknown option '%s'"), {arg}));
      } else {
        files.push_back(arg);
      }
    }
    // Checked after the loop, since options alone, as in "read --json", also leave no file to
    // read.
    if (files.empty()) return BadUsage(err, StaffText("read: no FILE given"));
    return ReadCommand(files, format, out, err);
  }

  if (command == "status" || command == "clear-tag") {
    // Every argument is searched for a help option before any is refused, so "status x --help"
    // prints the usage, unlike the read command, where an earlier bad option wins.
    for (const std::string& arg : rest) {
      if (IsHelp(arg)) {
        return Usage(out);
      }
    }
    if (!rest.empty()) {
      // TRANSLATORS: the first value is the command (status or clear-tag), as typed.
      const char* pattern = StaffText("%s: unexpected argument '%s'");
      return BadUsage(err, Fill(pattern, {command, rest.front()}));
    }
    // The environment is consulted only once the arguments have been accepted.
    const platform::DriveA drive = platform::DriveA::FromEnvironment();
    // The condition above admits just two commands, so whatever is not status here is clear-tag.
    return command == "status" ? StatusCommand(drive, out, err) : ClearTagCommand(drive, out, err);
  }

  // A lone "-" or an empty argument is not taken for an option and is reported as an unknown
  // command below.
  if (command.size() > 1 && command[0] == '-') {
    return BadUsage(err, Fill(StaffText("unknown option '%s'"), {command}));
  }
  return BadUsage(err, Fill(StaffText("unknown command '%s'"), {command}));
}

}  // namespace exam_disk
