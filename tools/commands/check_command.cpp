#include <unistd.h>

#include <array>
#include <cstdlib>
#include <optional>
#include <string>

#include "exam_disk/commands/check_report.h"
#include "exam_disk/commands/cli.h"
#include "exam_disk/commands/commands.h"
#include "exam_disk/probes/accounts.h"
#include "exam_disk/probes/drive_probe.h"
#include "exam_disk/rules/record_text.h"
#include "exam_disk/words/staff_text.h"

namespace exam_disk {
namespace {

// The candidate: the account named on the command line, else the one drive A:'s fstab
// line mounts the disk for, else whoever runs exam-disk (run through sudo, the user who
// ran sudo: `sudo exam-disk check` in the candidate's session checks the candidate's
// stick), unless that is root.
std::optional<std::uint32_t> Candidate(const std::optional<std::string>& named,
                                       const FstabLine& fstab) {
  if (named) return AccountId(*named);
  if (fstab.uid) return AccountId(*fstab.uid);
  if (const uid_t self = ::getuid(); self != 0) return self;
  const char* sudo_uid = std::getenv("SUDO_UID");
  if (sudo_uid == nullptr) return std::nullopt;
  const std::optional<std::uint32_t> invoker = AccountId(sudo_uid);
  if (!invoker || *invoker == 0) return std::nullopt;
  return invoker;
}

// Where the mends of the problems found act.
MendPlaces PlacesFor(const DriveFindings& found, const FstabLine& fstab,
                     const std::string& candidate) {
  MendPlaces places;
  places.drive_root = found.folder;
  places.device = found.device;
  places.disk = found.disk;
  places.candidate = candidate;
  places.owner = found.owner;
  places.fstab_has_drive = fstab.found;
  places.mounted = found.mount.has_value();
  return places;
}

}  // namespace

int CheckCommand(const platform::DriveA& drive, const std::optional<std::string>& candidate,
                 std::ostream& out, std::ostream& err) {
  const FstabLine fstab = FstabLineFor(drive.root);
  const std::optional<std::uint32_t> candidate_uid = Candidate(candidate, fstab);
  if (candidate && !candidate_uid) {
    return BadUsage(err, Fill(StaffText("check: no account '%s'"), {EscapeTsv(*candidate)}));
  }
  // The stick the automounter mounted for the candidate, whoever runs the check.
  DriveFindings found = ProbeDrive(candidate_uid ? drive.WithSticksOf(*candidate_uid) : drive);
  found.facts.candidate_uid = candidate_uid;
  const std::string candidate_name = candidate_uid ? AccountName(*candidate_uid)
                                     : candidate   ? *candidate
                                                   : "USER";
  const std::vector<Problem> problems = FindProblems(found.facts);
  ReportCheck(found, problems, PlacesFor(found, fstab, candidate_name), out, err);
  return problems.empty() ? kExitOk : kExitProblem;
}

int CheckMain(std::span<const std::string> args, const ToolIo& io) {
  static constexpr std::array<OptionSpec, 2> kOptions = {
      {{"--candidate", N_("check: --candidate needs a USER")}, {"--each"}}};
  const auto parsed = ParseArguments("check", args, kOptions);
  if (!parsed.ok()) return BadUsage(io.err, parsed.problem().text);
  const Arguments& given = parsed.value();
  if (given.help) return Usage(io.out);
  if (!given.operands.empty()) {
    return BadUsage(
        io.err, Fill(StaffText("%s: unexpected argument '%s'"), {"check", given.operands.front()}));
  }
  if (given.Has("--each")) {
    if (given.Has("--candidate")) {
      return BadUsage(io.err, StaffText("check: --each checks sticks, not a candidate's disk: "
                                        "leave out --candidate"));
    }
    return CheckEachCommand(io);
  }
  return CheckCommand(platform::DriveA::FromEnvironment(), given.Value("--candidate"), io.out,
                      io.err);
}

}  // namespace exam_disk
