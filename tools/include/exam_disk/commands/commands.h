#pragma once

#include <istream>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "exam_disk/commands/arguments.h"
#include "exam_disk/commands/prepare_record.h"
#include "exam_disk/commands/prepare_stick.h"
#include "exam_disk/probes/drive_record.h"
#include "exam_disk/rules/record_text.h"
#include "platform/drive.h"

namespace exam_disk {

// The commands as exam-disk runs them: each reads its own arguments (those after its
// name) and returns the exit status: 0 ok, 1 a problem found, 2 bad usage.
int StatusMain(std::span<const std::string> args, const ToolIo& io);
int ReadMain(std::span<const std::string> args, const ToolIo& io);
int ClearTagMain(std::span<const std::string> args, const ToolIo& io);
int CheckMain(std::span<const std::string> args, const ToolIo& io);
int PrepareMain(std::span<const std::string> args, const ToolIo& io);
int CollectMain(std::span<const std::string> args, const ToolIo& io);

// Each returns the exit status: 0 ok, 1 a problem found.
int StatusCommand(const platform::DriveA& drive, std::ostream& out, std::ostream& err);
int ReadCommand(const std::vector<std::string>& files, LineFormat format, std::ostream& out,
                std::ostream& err);
// read --xlsx: the workbook for the marking side, with the roster check when a roster is
// named. Nothing is written when the roster cannot be read.
struct WorkbookRequest {
  std::string output;
  std::optional<std::string> roster;
};
int ReadToWorkbookCommand(const std::vector<std::string>& files, const WorkbookRequest& request,
                          std::ostream& out, std::ostream& err);
int ClearTagCommand(const platform::DriveA& drive, std::ostream& out, std::ostream& err);
// Whether the disk in drive A: is ready for a candidate (the account named, else the one
// of drive A:'s fstab line, else the user running it unless root): every problem with the
// command that mends it. Changes nothing on the disk.
int CheckCommand(const platform::DriveA& drive, const std::optional<std::string>& candidate,
                 std::ostream& out, std::ostream& err);
// check --each: every stick plugged in while it runs, checked as it comes, one line each
// with a running count, until Ctrl-C or the end of the input; then a summary. Disks
// there before it started are not checked. Changes nothing on any disk.
int CheckEachCommand(const ToolIo& io);
// prepare --each: every stick plugged in while it runs, prepared as it comes (after asking
// for each, unless assume_yes), one line each with a running count, until Ctrl-C or the
// end of the input; then a summary. Never touches a disk that was there before it started.
// A stick is also refused for what `refusal` says of it (see PrepareOptions).
int PrepareEachCommand(bool assume_yes, const PrepareOptions::Refusal& refusal, const ToolIo& io);
// Makes the stick at device an exam disk, after asking on io.in (unless assume_yes); a
// stick holding a login record only as `record` allows.
int PrepareCommand(const std::string& device, bool assume_yes, const RecordOptions& record,
                   const ToolIo& io);

// The login record's lines of status and check; true when there is none or it is valid.
bool ReportLoginRecord(const DriveRecord& record, std::ostream& out, std::ostream& err);

}  // namespace exam_disk
