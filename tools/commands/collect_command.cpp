/*
 * Copies the login record from drive A: into a collection folder and tells the clerk what became
 * of it. CollectMain parses the arguments, and CollectCommand loads the roster and the folder's
 * present contents, then either hands over to CollectEachCommand or collects one disk. CollectDisk
 * gathers what it sees on the disk and lets DecideDisk give the verdict; only a verdict to collect
 * leads to KeepRecord, which stores the bytes and prints the result. The Collection carries the
 * folder, its state and the roster through these steps, so the state must be loaded before the
 * first disk is handled.
 */
#include <array>
#include <memory>
#include <optional>
#include <string>

#include "disk/exam_disk.h"
#include "exam_disk/commands/cli.h"
#include "exam_disk/commands/collect_disk.h"
#include "exam_disk/commands/collection_state.h"
#include "exam_disk/commands/commands.h"
#include "exam_disk/probes/collection_folder.h"
#include "exam_disk/probes/drive_record.h"
#include "exam_disk/probes/roster_file.h"
#include "exam_disk/probes/volume_label.h"
#include "exam_disk/rules/collection.h"
#include "exam_disk/rules/record_text.h"
#include "exam_disk/rules/roster_check.h"
#include "exam_disk/words/io_error_text.h"
#include "exam_disk/words/staff_text.h"
#include "platform/drive_survey.h"

namespace exam_disk {
namespace {

using platform::WinError;

std::string Shown(const std::filesystem::path& path) { return EscapeTsv(path.string()); }

// Why a record could not be put into the collection folder, for a clerk.
std::string FolderProblemText(WinError error) {
  // A short write is treated as a full disk, because both leave the clerk with the same thing to
  // do. Errors with no wording of their own fall through to the general text at the end.
  if (error == platform::kErrorDiskFull || error == platform::kErrorShortWrite) {
    return StaffText("its disk is full");
  }
  if (error == platform::kErrorWriteProtect) return StaffText("it is on a read-only disk");
  if (error == platform::kErrorAccessDenied) return StaffText("this user may not write in it");
  if (error == platform::kErrorPathNotFound || error == platform::kErrorFileNotFound) {
    return StaffText("it is not a folder, or the folder it would be made in does not exist");
  }
  return IoErrorStaffText(error);
}

void ReportFolderProblem(const CollectionFolder& folder, WinError error, std::ostream& err) {
  err << "exam-disk: " << Shown(folder.path()) << ": "
      << Fill(StaffText("cannot collect into this folder: %s"), {FolderProblemText(error)}) << '\n';
}

// The record's bytes put into the collection under their name: added, or found there
// already with the same bytes; else why not.
struct Stored {
  // False together with kErrorSuccess means that the same bytes were already in the folder; false
  // with another error means the record was not stored.
  bool added = false;
  std::string name;
  WinError error = platform::kErrorSuccess;
};

// Looks for a file name that is free or already holds exactly these bytes, so collecting the same
// disk twice adds nothing and a different record is not overwritten. The first try uses the plain
// name, later ones CollectedNameAttempt with 2, 3 and so on: if the plain name holds other bytes
// and attempt 2 is free, the record is added under attempt 2.
Stored StoreRecord(const CollectionFolder& folder, const std::string& name,
                   const std::string& bytes) {
  unsigned attempt = 1;
  while (attempt < 100) {
    const std::string candidate = attempt == 1 ? name : CollectedNameAttempt(name, attempt);
    std::string existing;
    const WinError read = folder.Read(candidate, existing);
    if (read == platform::kErrorSuccess) {
      // The flush result becomes the error, so a record found in place is reported as already
      // collected only if the flush succeeds.
      if (existing == bytes) return {false, candidate, folder.Flush()};
      ++attempt;  // another record with the same hash digits
      continue;
    }
    // Only "not found" means that the name is free. After another read error the file may exist,
    // so nothing is written.
    if (read != platform::kErrorFileNotFound) return {false, candidate, read};
    const WinError added = folder.Add(candidate, bytes);
    // The attempt number stays as it is, so the same name is read again: the new file either has
    // the same bytes and settles the matter, or moves the search to the next name.
    if (added == platform::kErrorAlreadyExists) continue;  // put there meanwhile: look again
    return {added == platform::kErrorSuccess, candidate, added};
  }
  // Attempts 1 to 99 were all taken by other records.
  return {false, name, platform::kErrorAlreadyExists};
}

using RosterIndex = std::map<std::string, const RosterEntry*, std::less<>>;

// The index points into the roster's own entries, so the roster must outlive it and must not be
// changed meanwhile. If a ticket number is listed twice, emplace keeps the first entry.
RosterIndex IndexRoster(const std::optional<std::vector<RosterEntry>>& roster) {
  RosterIndex index;
  if (roster) {
    for (const RosterEntry& entry : *roster) index.emplace(entry.ticket, &entry);
  }
  return index;
}

// The lines under a collected record that the marking side must look into; true when
// there is one.
bool PrintFlags(const RecordText& text, const std::string& name, const CollectionState& state,
                const std::optional<std::vector<RosterEntry>>& roster, const RosterIndex& index,
                std::ostream& out) {
  bool flagged = false;
  std::string others;
  if (const auto it = state.names_by_ticket.find(text.ticket); it != state.names_by_ticket.end()) {
    for (const std::string& other : it->second) {
      // The record just kept is listed under its ticket number too, and must not be reported as
      // its own rival.
      if (other == name) continue;
      if (!others.empty()) others += ", ";
      others += EscapeTsv(other);
    }
  }
  if (!others.empty()) {
    out << "  "
        << Fill(StaffText("another record with this ticket number is in the collection (%s): "
                          "both are kept; find out which disk is the candidate's"),
                {others})
        << '\n';
    flagged = true;
  }
  // Without a roster there is nothing to compare with, so only the check for a second record
  // applies.
  if (roster) {
    const auto it = index.find(text.ticket);
    if (it == index.end()) {
      out << "  " << StaffText("the ticket number is not on the roster") << '\n';
      flagged = true;
    } else if (!SameRosterName(it->second->name, text.name)) {
      out << "  "
          << Fill(StaffText("the name differs from the roster's (%s)"),
                  {EscapeTsv(it->second->name)})
          << '\n';
      flagged = true;
    }
  }
  return flagged;
}

// The stick's identity for the record's name, read from the folder drive A:'s rule takes,
// when that is the folder the file services hold.
std::string DriveVolume(const platform::DriveA& drive, platform::FileServices& fs) {
  const platform::DriveSurvey survey = platform::SurveyDriveA(drive);
  platform::EntryFacts held;
  // The survey and the file services each find the folder for themselves. Comparing their paths
  // keeps the identity of one stick from going into the name of a record read from another; when
  // they differ, the volume is left empty.
  if (!survey.root.valid() || fs.DescribeEntry(disk::kDiskRoot, held) != platform::kErrorSuccess ||
      held.host_path != survey.folder.string()) {
    return {};
  }
  return VolumeIdentity(survey.root.get());
}

// Expects record content that was read successfully, since the bytes are taken without a further
// check. A record that does not decode is still stored, as evidence, but without a ticket number
// to name it by.
DiskOutcome KeepRecord(const platform::DriveA& drive, platform::FileServices& fs,
                       const DriveRecord& record, Collection& collection, std::ostream& out,
                       std::ostream& err) {
  const std::string& bytes = record.content->value();
  const bool decoded = record.text && record.text->ok();
  std::optional<std::string> ticket;
  if (decoded) ticket = record.text->value().ticket;
  const std::string name = CollectedName(ticket, DriveVolume(drive, fs), bytes);
  const Stored stored = StoreRecord(collection.folder, name, bytes);
  if (stored.error != platform::kErrorSuccess) {
    out << StaffText("not collected: the record could not be put into the collection") << '\n';
    ReportFolderProblem(collection.folder, stored.error, err);
    return {};
  }
  // This must come before the progress text and PrintFlags, which both read the state: otherwise
  // the count would leave out the record just added. One that was already there is not entered
  // again.
  if (stored.added) collection.state.Add(ticket, stored.name);
  DiskOutcome outcome{stored.added ? DiskResult::kAdded : DiskResult::kAlready, false};
  if (!decoded) {
    // TRANSLATORS: what is wrong with the record that was kept.
    out << Fill(stored.added ? StaffText("collected as evidence, not a valid login record: %s")
                             : StaffText("already collected as evidence, not a valid login "
                                         "record: %s"),
                {ProblemInWords(record.text->problem())})
        << '\n'
        << "  " << Fill(StaffText("kept as %s"), {EscapeTsv(stored.name)}) << '\n';
    // Evidence is stored but still needs a person to look at it, so a single-disk run ends with
    // kExitProblem.
    outcome.flagged = true;
    return outcome;
  }
  const RecordText& text = record.text->value();
  const std::string progress =
      ProgressText(CollectionProgress(collection.state.Tickets(), collection.roster));
  // TRANSLATORS: how far the collection is ("12/30"), then the record's ticket number, name
  // and paper code.
  out << Fill(stored.added ? StaffText("%1$s collected: %2$s %3$s %4$s")
                           : StaffText("%1$s already collected: %2$s %3$s %4$s (nothing added)"),
              {progress, EscapeTsv(text.ticket), EscapeTsv(text.name), EscapeTsv(text.paper_code)})
      << '\n';
  outcome.flagged =
      PrintFlags(text, stored.name, collection.state, collection.roster, collection.index, out);
  return outcome;
}

// Why the record could not be read, for a clerk: a read the stick refused is most often a
// stick pulled out.
std::string UnreadText(const ReadProblem& problem) {
  if (problem.error == platform::kErrorNotReady) {
    return StaffText("the stick was pulled out, or it is broken; nothing was copied");
  }
  return problem.reason;
}

}  // namespace

// An outcome has one result, so at most one counter goes up. The flag is not counted here.
void DiskOutcome::CountIn(CollectTally& tally) const {
  if (result == DiskResult::kAdded) ++tally.added;
  if (result == DiskResult::kAlready) ++tally.already;
  if (result == DiskResult::kNotCollected) ++tally.not_collected;
}

// Handles one disk from first access to printed result. Each path that prints "not collected"
// returns a default DiskOutcome.
DiskOutcome CollectDisk(const platform::DriveA& drive, Collection& collection, std::ostream& out,
                        std::ostream& err) {
  const std::unique_ptr<platform::FileServices> fs = platform::MakeFileServices(drive);
  // Declared after the file services it refers to, so it is destroyed before them on every return.
  const platform::DriveHold hold(*fs);
  // Asked first, so that an absent or unreadable disk gets its own message and is not taken for
  // one without a record.
  if (const WinError access = disk::ExamDiskAccess(*fs); access != platform::kErrorSuccess) {
    out << Fill(access == platform::kErrorNotReady
                    ? StaffText("not collected: no disk in drive A: (%s)")
                    : StaffText("not collected: the disk in drive A: (%s) cannot be read"),
                {Shown(platform::SurveyDriveA(drive).folder)})
        << '\n';
    return {};
  }
  DiskSighting sighting;
  sighting.run_tag = disk::RunTagExists(*fs);
  // A leftover temporary record matters only when there is no run tag, since a tagged disk is not
  // read any further.
  if (!sighting.run_tag) {
    std::uint32_t attributes = 0;
    sighting.record_temporary =
        fs->FindFile(disk::kRecordTempPath, attributes) == platform::kErrorSuccess;
  }
  std::optional<DriveRecord> record;
  if (!sighting.run_tag) {
    record = ReadDriveRecord(*fs);
    if (record->content && !record->content->ok()) {
      out << Fill(StaffText("not collected: the login record cannot be read: %s"),
                  {UnreadText(record->content->problem())})
          << '\n';
      return {};
    }
    // With no content the size stays unset, which is how DecideDisk learns that there is no
    // record. An empty file gives a size of 0 instead.
    if (record->content) sighting.record_size = record->content->value().size();
  }
  switch (DecideDisk(sighting)) {
    case DiskVerdict::kCollect:
      // The record was read only if no run tag was found, so this relies on DecideDisk not
      // choosing kCollect for a tagged disk.
      return KeepRecord(drive, *fs, *record, collection, out, err);
    case DiskVerdict::kExamRunning:
      out << StaffText(
                 "not collected: the disk carries a run tag (A:\\RUN.TAG): the exam is "
                 "still running on it, or exam-login did not end normally; once "
                 "exam-login no longer runs on it, remove the tag with exam-disk clear-tag")
          << '\n';
      break;
    case DiskVerdict::kNoRecord:
      out << StaffText("not collected: the disk holds no login record") << '\n';
      break;
    case DiskVerdict::kInterrupted:
      out << StaffText("not collected: an interrupted login, which left no record") << '\n';
      break;
  }
  return {};
}

namespace {

struct CollectRequest {
  std::filesystem::path folder;
  std::optional<std::string> roster;
  bool each = false;
};

int CollectCommand(const platform::DriveA& drive, const CollectRequest& request, const ToolIo& io) {
  std::optional<std::vector<RosterEntry>> roster;
  // The roster is read before the folder is opened, so a bad roster file ends the command with the
  // folder untouched.
  if (request.roster) {
    RosterFileResult read = ReadRosterFile(*request.roster);
    if (!read.ok()) {
      io.err << "exam-disk: " << EscapeTsv(*request.roster) << ": " << read.problem() << '\n';
      return kExitProblem;
    }
    roster = std::move(read).value();
  }
  auto opened = CollectionFolder::Open(request.folder, true);
  if (!opened.ok()) {
    io.err << "exam-disk: " << Shown(request.folder) << ": "
           << Fill(StaffText("cannot collect into this folder: %s"),
                   {FolderProblemText(opened.problem())})
           << '\n';
    return kExitProblem;
  }
  const CollectionFolder folder = std::move(opened).value();
  CollectionState state;
  WinError error = folder.CheckWritable();
  // Loading is skipped when the folder is not writable, so the first error is the one reported.
  if (error == platform::kErrorSuccess) error = LoadCollection(folder, state);
  if (error != platform::kErrorSuccess) {
    ReportFolderProblem(folder, error, io.err);
    return kExitProblem;
  }
  // The index refers to entries of the local roster, which therefore has to stay in place until
  // collecting is over.
  Collection collection{folder, state, roster, IndexRoster(roster)};
  if (request.each) return CollectEachCommand(collection, io.out, io.err);
  const DiskOutcome outcome = CollectDisk(drive, collection, io.out, io.err);
  CollectTally tally;
  outcome.CountIn(tally);
  PrintCollectSummary(tally, folder, state, roster, false, io.out);
  // Success means that the record is in the folder, newly added or already there, and nothing was
  // flagged. Running the command again on a disk collected without flags therefore still gives
  // kExitOk, while a name that differs from the roster gives kExitProblem although the record was
  // kept.
  return outcome.result != DiskResult::kNotCollected && !outcome.flagged ? kExitOk : kExitProblem;
}

}  // namespace

int CollectMain(std::span<const std::string> args, const ToolIo& io) {
  // TRANSLATORS: the value is the option, --roster.
  static constexpr std::array<OptionSpec, 2> kOptions = {
      {{"--each"}, {"--roster", N_("collect: %s needs a file name")}}};
  const auto parsed = ParseArguments("collect", args, kOptions);
  if (!parsed.ok()) return BadUsage(io.err, parsed.problem().text);
  const Arguments& given = parsed.value();
  if (given.help) return Usage(io.out);
  // The folder is the one required operand; none and several are refused alike.
  if (given.operands.size() != 1) return BadUsage(io.err, StaffText("collect: give one FOLDER"));
  // Without --roster the value is nullopt, which turns off the roster checks.
  const CollectRequest request{given.operands.front(), given.Value("--roster"),
                               given.Has("--each")};
  return CollectCommand(platform::DriveA::FromEnvironment(), request, io);
}

}  // namespace exam_disk
