#include "exam_disk/commands/box_report.h"

#include <unistd.h>

#include <array>
#include <cstdio>

#include "exam_disk/commands/cli.h"
#include "exam_disk/rules/record_text.h"
#include "exam_disk/words/staff_text.h"

namespace exam_disk {

std::string SizeText(std::uint64_t bytes) {
  std::array<char, 32> text{};
  const double gib = static_cast<double>(bytes) / (1024.0 * 1024.0 * 1024.0);
  if (gib >= 1.0) {
    std::snprintf(text.data(), text.size(), "%.1f GiB", gib);
  } else {
    std::snprintf(text.data(), text.size(), "%.1f MiB",
                  static_cast<double>(bytes) / (1024.0 * 1024.0));
  }
  return text.data();
}

std::string StickTitle(const StickFacts& stick) {
  std::string model = stick.vendor;
  if (!stick.model.empty()) model += (model.empty() ? "" : " ") + stick.model;
  // TRANSLATORS: the device, its vendor and model, and its size.
  return Fill(StaffText("%1$s, %2$s, %3$s"),
              {stick.disk.Path(), EscapeTsv(model), SizeText(stick.size_bytes)});
}

void ReportWatchStart(const std::vector<BlockDevice>& present, std::ostream& out) {
  std::string names;
  for (const BlockDevice& disk : present) names += (names.empty() ? "" : ", ") + disk.Path();
  if (!names.empty()) {
    // TRANSLATORS: the disks that were there when the command started.
    out << Fill(StaffText("there before, left alone: %s"), {names}) << "\n";
  }
  out << StaffText("waiting for sticks: plug them in one after another; Ctrl-D or Ctrl-C ends")
      << "\n"
      << std::flush;
}

void ReportStick(BoxTally& tally, BoxTally::Stick stick, const char* good_word,
                 const char* bad_word, std::ostream& out) {
  tally.sticks.push_back(std::move(stick));
  const BoxTally::Stick& added = tally.sticks.back();
  // TRANSLATORS: the stick's number, what it is, its result; then the running count,
  // e.g. "3 ready, 1 not ready".
  out << Fill(StaffText("stick %1$s: %2$s: %3$s (%4$s %5$s, %6$s %7$s)"),
              {std::to_string(tally.sticks.size()), added.title, added.result,
               std::to_string(tally.good()), StaffText(good_word), std::to_string(tally.bad()),
               StaffText(bad_word)})
      << "\n"
      << std::flush;
}

void ReportBoxSummary(const BoxTally& tally, WatchEnd end, const char* good_word,
                      const char* bad_word, std::ostream& out) {
  // A terminal has echoed "^C" where the cursor was; the summary starts on a line of its own.
  if (end == WatchEnd::kInterrupted && ::isatty(STDOUT_FILENO) == 1) out << "\n";
  out << (end == WatchEnd::kInterrupted ? StaffText("ended by Ctrl-C")
                                        : StaffText("ended: no more input (Ctrl-D)"))
      << "\n";
  // TRANSLATORS: the count of sticks, then how many were good and how many not, e.g.
  // "summary: 4 sticks, 3 ready, 1 not ready".
  out << Fill(StaffText("summary: %1$s stick(s), %2$s %3$s, %4$s %5$s"),
              {std::to_string(tally.sticks.size()), std::to_string(tally.good()),
               StaffText(good_word), std::to_string(tally.bad()), StaffText(bad_word)})
      << "\n";
  std::size_t number = 0;
  for (const BoxTally::Stick& stick : tally.sticks) {
    ++number;
    out << "  "
        << Fill(StaffText("stick %1$s: %2$s: %3$s"),
                {std::to_string(number), stick.title, stick.result})
        << "\n";
  }
  out << std::flush;
}

int RunBoxOfSticks(const BoxCommand& command, const ToolIo& io) {
  std::string problem;
  const std::unique_ptr<StickWatcher> watcher = StickWatcher::Start(problem);
  if (!watcher) {
    io.err << "exam-disk: " << command.name << ": " << problem << "\n";
    return kExitProblem;
  }
  ReportWatchStart(watcher->Present(), io.out);
  BoxTally tally;
  while (true) {
    const WatchItem item = watcher->Next();
    if (const auto* end = std::get_if<WatchEnd>(&item)) {
      ReportBoxSummary(tally, *end, command.good_word, command.bad_word, io.out);
      return tally.bad() == 0 ? kExitOk : kExitProblem;
    }
    if (const auto* arrived = std::get_if<StickArrived>(&item)) {
      ReportStick(tally, command.handle(*watcher, arrived->disk), command.good_word,
                  command.bad_word, io.out);
    }
  }
}

}  // namespace exam_disk
