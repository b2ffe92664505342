#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "exam_disk/commands/arguments.h"
#include "exam_disk/probes/block_device.h"
#include "exam_disk/probes/stick_watcher.h"
#include "exam_disk/rules/box_of_sticks.h"

namespace exam_disk {

// "/dev/sdb, Vendor Model, 7.5 GiB": what a stick is, for the staff to tell which it is.
std::string StickTitle(const StickFacts& stick);
std::string SizeText(std::uint64_t bytes);

// The opening lines of a watch: the disks there before, which the command leaves alone,
// and how to end it.
void ReportWatchStart(const std::vector<BlockDevice>& present, std::ostream& out);
// One stick's line with the running count, as it is added to the tally.
void ReportStick(BoxTally& tally, BoxTally::Stick stick, const char* good_word,
                 const char* bad_word, std::ostream& out);
// What ended the watch, the counts, and each stick with its result.
void ReportBoxSummary(const BoxTally& tally, WatchEnd end, const char* good_word,
                      const char* bad_word, std::ostream& out);

// What one --each command does to each stick as it arrives, and the words of its results.
struct BoxCommand {
  const char* name;       // "check", "prepare": the command as its errors name it
  const char* good_word;  // catalogue texts: "ready", "not ready"
  const char* bad_word;
  std::function<BoxTally::Stick(StickWatcher& watcher, const BlockDevice& disk)> handle;
};

// The loop of every --each command: starts the watcher (why it cannot goes to io.err),
// reports the start, handles each stick as it is plugged in and reports its line, until
// Ctrl-C or the end of the input; then the summary. Exit status 0 when every stick was
// good (or none came), else 1.
int RunBoxOfSticks(const BoxCommand& command, const ToolIo& io);

}  // namespace exam_disk
