#include "exam_disk/cli.h"

#include <string_view>
#include <vector>

#include "exam_disk/commands.h"

#ifndef EXAM_DISK_VERSION
#error "EXAM_DISK_VERSION is set by the build"
#endif

namespace exam_disk {
namespace {

constexpr std::string_view kUsage =
    "Usage: exam-disk status\n"
    "       exam-disk read [--json] FILE...\n"
    "       exam-disk clear-tag\n"
    "       exam-disk --help | --version\n"
    "\n"
    "Looks after the exam disk of exam-login. Drive A: is the folder named by the\n"
    "environment variable EXAM_LOGIN_DRIVE_A, else the disk mounted at /media/floppy0.\n"
    "\n"
    "Commands:\n"
    "  status      Tell whether a disk is in drive A:, whether it carries a run tag\n"
    "              (A:\\RUN.TAG, with its attributes) and whether it holds a login record\n"
    "              (A:\\Source\\test20.nam), decoded, or why that record is not valid.\n"
    "              A run tag is shown but is no problem: a running exam-login keeps one.\n"
    "  read FILE...\n"
    "              Decode login record files, one line each: file, ticket number, name\n"
    "              and paper code, separated by tabs. Backslash, tab, line feed, carriage\n"
    "              return and other control characters are written as \\\\ \\t \\n \\r \\xNN.\n"
    "              A file that is not a valid record is reported on stderr with the\n"
    "              offset where it goes wrong; the other files are still read. Only\n"
    "              regular files up to 1 MiB are read.\n"
    "    --json    One JSON object per line instead:\n"
    "              {\"file\":...,\"ticket\":...,\"name\":...,\"paper_code\":...}\n"
    "  clear-tag   Remove a run tag left behind by an exam-login that did not end\n"
    "              normally (killed, machine failed). Do not use it while exam-login runs\n"
    "              on that disk.\n"
    "\n"
    "Texts are shown in UTF-8. Nothing on the disk is changed except by clear-tag.\n"
    "\n"
    "Exit status:\n"
    "  0  status: a disk is there and any login record on it is valid;\n"
    "     read: every file decoded; clear-tag: no run tag is left\n"
    "  1  a problem was found: no disk, a login record that cannot be read or is not\n"
    "     valid, a file that did not decode, a run tag that could not be removed\n"
    "  2  bad usage\n";

int BadUsage(std::ostream& err, std::string_view problem) {
  err << "exam-disk: " << problem << "\nTry 'exam-disk --help'.\n";
  return kExitUsage;
}

bool IsHelp(std::string_view arg) { return arg == "--help" || arg == "-h"; }

}  // namespace

int RunExamDisk(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
  if (args.empty()) return BadUsage(err, "no command given");
  const std::string& command = args.front();
  if (IsHelp(command)) {
    out << kUsage;
    return kExitOk;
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
      if (!options_done && arg == "--") {
        options_done = true;
      } else if (!options_done && IsHelp(arg)) {
        out << kUsage;
        return kExitOk;
      } else if (!options_done && arg == "--json") {
        format = LineFormat::kJson;
      } else if (!options_done && arg.size() > 1 && arg[0] == '-') {
        return BadUsage(err, "read: unknown option '" + arg + "'");
      } else {
        files.push_back(arg);
      }
    }
    if (files.empty()) return BadUsage(err, "read: no FILE given");
    return ReadCommand(files, format, out, err);
  }

  if (command == "status" || command == "clear-tag") {
    for (const std::string& arg : rest) {
      if (IsHelp(arg)) {
        out << kUsage;
        return kExitOk;
      }
    }
    if (!rest.empty()) {
      return BadUsage(err, command + ": unexpected argument '" + rest.front() + "'");
    }
    const platform::DriveA drive = platform::DriveA::FromEnvironment();
    return command == "status" ? StatusCommand(drive, out, err) : ClearTagCommand(drive, out, err);
  }

  if (command.size() > 1 && command[0] == '-') {
    return BadUsage(err, "unknown option '" + command + "'");
  }
  return BadUsage(err, "unknown command '" + command + "'");
}

}  // namespace exam_disk
