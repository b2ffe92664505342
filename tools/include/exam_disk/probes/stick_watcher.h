#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "exam_disk/rules/stick_ledger.h"

struct udev;
struct udev_monitor;

namespace exam_disk {

// What ends a watch: Ctrl-C (SIGINT), or the end of standard input (Ctrl-D on a terminal,
// the end of a pipe or a file).
enum class WatchEnd { kInterrupted, kEndOfInput };

struct StickArrived {
  BlockDevice disk;
};
struct StickLeft {
  BlockDevice disk;
};
using WatchItem = std::variant<StickArrived, StickLeft, WatchEnd>;

// A line read from standard input, or why there is none.
struct AnswerLine {
  std::optional<std::string> line;  // without its newline
  std::optional<WatchEnd> end;      // the watch ended instead
  bool asked_left = false;          // the disk asked about was pulled instead
};

// The one watcher of sticks coming and going for the whole tool, on udev's monitor:
// poll() on the monitor, standard input and a signalfd for SIGINT. While it lives,
// SIGINT is blocked (and no longer ignored) and only read through it; programs started
// meanwhile inherit the blocked signal, so a Ctrl-C lets a running mkfs.fat or fsck.fat
// finish and ends the watch after it.
class StickWatcher {
 public:
  // Listens to udev, then lists the whole disks there now, so that no disk falls between
  // the two. nullptr with the reason in problem (in the staff's language) when udev is
  // not running or cannot be listened to.
  static std::unique_ptr<StickWatcher> Start(std::string& problem);
  ~StickWatcher();
  StickWatcher(const StickWatcher&) = delete;
  StickWatcher& operator=(const StickWatcher&) = delete;

  // The whole disks there when watching began: never reported as arrived, until one is
  // removed and a disk is plugged in again.
  std::vector<BlockDevice> Present() const;

  // The next stick plugged in or pulled, or what ends the watch (and then that again at
  // every later call, sticks still waiting their turn left alone). Input typed meanwhile
  // is read and dropped: a line counts as an answer only once it is asked for.
  WatchItem Next();

  // Waits for a line of standard input; ends early when the watch ends or the disk asked
  // about is pulled. Sticks plugged in meanwhile wait for the next Next().
  AnswerLine ReadLine(const BlockDevice& asked_about);

 private:
  StickWatcher() = default;
  enum class Woken { kMonitor, kInput, kSignal };
  // Blocks until the monitor, the input or the signal is ready (EINTR retried).
  Woken Wait(bool want_input);
  void DrainMonitor(const BlockDevice* asked_about, bool& asked_left);
  bool ReadInputByte(char& byte);

  udev* udev_ = nullptr;
  udev_monitor* monitor_ = nullptr;
  int signal_fd_ = -1;
  bool sigint_blocked_ = false;  // by Start, to be undone
  bool had_sigint_blocked_ = false;
  bool sigint_was_ignored_ = false;
  StickLedger ledger_;
  std::deque<WatchItem> pending_;
  std::optional<WatchEnd> ended_;
};

}  // namespace exam_disk
