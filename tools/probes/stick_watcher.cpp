#include "exam_disk/probes/stick_watcher.h"

#include <fcntl.h>
#include <libudev.h>
#include <poll.h>
#include <sys/signalfd.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "exam_disk/words/staff_text.h"

namespace exam_disk {
namespace {

std::string Text(const char* value) { return value != nullptr ? value : ""; }

BlockEvent EventOf(udev_device* device) {
  BlockEvent event;
  event.action = Text(udev_device_get_action(device));
  event.devtype = Text(udev_device_get_devtype(device));
  event.devpath = Text(udev_device_get_devpath(device));
  event.device.name = Text(udev_device_get_sysname(device));
  const dev_t number = udev_device_get_devnum(device);
  event.device.major = major(number);
  event.device.minor = minor(number);
  const char* seq = udev_device_get_property_value(device, "DISKSEQ");
  if (seq == nullptr) seq = udev_device_get_sysattr_value(device, "diskseq");
  if (seq != nullptr) event.diskseq = std::strtoull(seq, nullptr, 10);
  return event;
}

// The device manager answers on this socket while it runs; without it the monitor
// would wait for events that never come.
constexpr const char* kUdevControl = "/run/udev/control";

}  // namespace

std::unique_ptr<StickWatcher> StickWatcher::Start(std::string& problem) {
  std::unique_ptr<StickWatcher> watcher(new StickWatcher());
  if (::access(kUdevControl, F_OK) != 0) {
    problem = StaffText(
        "the device manager (udev) is not running, so sticks cannot be seen "
        "as they come and go");
    return nullptr;
  }
  watcher->udev_ = udev_new();
  if (watcher->udev_ != nullptr) {
    watcher->monitor_ = udev_monitor_new_from_netlink(watcher->udev_, "udev");
  }
  if (watcher->monitor_ == nullptr ||
      udev_monitor_filter_add_match_subsystem_devtype(watcher->monitor_, "block", "disk") < 0 ||
      udev_monitor_enable_receiving(watcher->monitor_) < 0) {
    problem = Fill(StaffText("cannot listen to the device manager (udev): %s"),
                   {std::strerror(errno != 0 ? errno : EIO)});
    return nullptr;
  }
  const int monitor_fd = udev_monitor_get_fd(watcher->monitor_);
  (void)::fcntl(monitor_fd, F_SETFL, ::fcntl(monitor_fd, F_GETFL) | O_NONBLOCK);

  sigset_t sigint;
  sigemptyset(&sigint);
  sigaddset(&sigint, SIGINT);
  sigset_t before;
  ::sigprocmask(SIG_BLOCK, &sigint, &before);
  watcher->sigint_blocked_ = true;
  watcher->had_sigint_blocked_ = sigismember(&before, SIGINT) == 1;
  // A shell starts a background command with SIGINT ignored; an ignored signal is never
  // queued for the signalfd, and Ctrl-C is how the watch ends.
  struct sigaction action {};
  if (::sigaction(SIGINT, nullptr, &action) == 0 && action.sa_handler == SIG_IGN) {
    watcher->sigint_was_ignored_ = true;
    action.sa_handler = SIG_DFL;
    ::sigaction(SIGINT, &action, nullptr);
  }
  watcher->signal_fd_ = ::signalfd(-1, &sigint, SFD_CLOEXEC | SFD_NONBLOCK);
  if (watcher->signal_fd_ < 0) {
    problem = Fill(StaffText("cannot wait for Ctrl-C: %s"), {std::strerror(errno)});
    return nullptr;
  }

  udev_enumerate* listing = udev_enumerate_new(watcher->udev_);
  if (listing == nullptr || udev_enumerate_add_match_subsystem(listing, "block") < 0 ||
      udev_enumerate_scan_devices(listing) < 0) {
    if (listing != nullptr) udev_enumerate_unref(listing);
    problem = Fill(StaffText("cannot list the block devices: %s"),
                   {std::strerror(errno != 0 ? errno : EIO)});
    return nullptr;
  }
  udev_list_entry* entry = nullptr;
  udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(listing)) {
    udev_device* device =
        udev_device_new_from_syspath(watcher->udev_, udev_list_entry_get_name(entry));
    if (device == nullptr) continue;
    watcher->ledger_.AddPresent(EventOf(device));
    udev_device_unref(device);
  }
  udev_enumerate_unref(listing);
  return watcher;
}

StickWatcher::~StickWatcher() {
  if (signal_fd_ >= 0) {
    // A Ctrl-C that came after the end is taken here, not by the default action.
    signalfd_siginfo info{};
    while (::read(signal_fd_, &info, sizeof info) == sizeof info) {
    }
    ::close(signal_fd_);
  }
  if (sigint_blocked_) {
    if (sigint_was_ignored_) {
      struct sigaction action {};
      action.sa_handler = SIG_IGN;
      ::sigaction(SIGINT, &action, nullptr);
    }
    if (!had_sigint_blocked_) {
      sigset_t sigint;
      sigemptyset(&sigint);
      sigaddset(&sigint, SIGINT);
      ::sigprocmask(SIG_UNBLOCK, &sigint, nullptr);
    }
  }
  if (monitor_ != nullptr) udev_monitor_unref(monitor_);
  if (udev_ != nullptr) udev_unref(udev_);
}

std::vector<BlockDevice> StickWatcher::Present() const {
  std::vector<BlockDevice> disks;
  for (const BlockEvent& disk : ledger_.present()) disks.push_back(disk.device);
  return disks;
}

StickWatcher::Woken StickWatcher::Wait(bool want_input) {
  std::array<pollfd, 3> fds{{{signal_fd_, POLLIN, 0},
                             {udev_monitor_get_fd(monitor_), POLLIN, 0},
                             {want_input ? STDIN_FILENO : -1, POLLIN, 0}}};
  while (true) {
    if (::poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      // Nothing left to wait on is the end of the watch as a Ctrl-C would be.
      return Woken::kSignal;
    }
    if (fds[0].revents != 0) {
      signalfd_siginfo info{};
      while (::read(signal_fd_, &info, sizeof info) == sizeof info) {
      }
      return Woken::kSignal;
    }
    if (fds[1].revents != 0) return Woken::kMonitor;
    if (fds[2].revents != 0) return Woken::kInput;
  }
}

bool StickWatcher::ReadInputByte(char& byte) {
  while (true) {
    const ssize_t got = ::read(STDIN_FILENO, &byte, 1);
    if (got == 1) return true;
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && errno == EAGAIN) return true;  // nothing after all; byte unchanged
    return false;                                 // the end of the input, or a terminal gone (EIO)
  }
}

void StickWatcher::DrainMonitor(const BlockDevice* asked_about, bool& asked_left) {
  while (udev_device* device = udev_monitor_receive_device(monitor_)) {
    const BlockEvent event = EventOf(device);
    udev_device_unref(device);
    switch (ledger_.Record(event)) {
      case StickChange::kNone:
        break;
      case StickChange::kArrived:
        pending_.emplace_back(StickArrived{event.device});
        break;
      case StickChange::kLeft: {
        if (asked_about != nullptr && asked_about->name == event.device.name) {
          asked_left = true;
          break;
        }
        // A stick that came and went before its turn is as if it never came.
        bool dropped = false;
        for (auto it = pending_.begin(); it != pending_.end(); ++it) {
          const auto* arrived = std::get_if<StickArrived>(&*it);
          if (arrived != nullptr && arrived->disk.name == event.device.name) {
            pending_.erase(it);
            dropped = true;
            break;
          }
        }
        if (!dropped) pending_.emplace_back(StickLeft{event.device});
        break;
      }
    }
  }
}

WatchItem StickWatcher::Next() {
  while (true) {
    // Once ended, sticks plugged in meanwhile are left alone: the staff said stop.
    if (ended_) return *ended_;
    if (!pending_.empty()) {
      WatchItem item = pending_.front();
      pending_.pop_front();
      return item;
    }
    switch (Wait(true)) {
      case Woken::kSignal:
        ended_ = WatchEnd::kInterrupted;
        break;
      case Woken::kMonitor: {
        bool unused = false;
        DrainMonitor(nullptr, unused);
        break;
      }
      case Woken::kInput: {
        std::array<char, 256> dropped{};
        ssize_t got = -1;
        do {
          got = ::read(STDIN_FILENO, dropped.data(), dropped.size());
        } while (got < 0 && errno == EINTR);
        if (got == 0 || (got < 0 && errno != EAGAIN)) ended_ = WatchEnd::kEndOfInput;
        break;
      }
    }
  }
}

AnswerLine StickWatcher::ReadLine(const BlockDevice& asked_about) {
  AnswerLine answer;
  std::string line;
  while (!ended_) {
    switch (Wait(true)) {
      case Woken::kSignal:
        ended_ = WatchEnd::kInterrupted;
        break;
      case Woken::kMonitor:
        DrainMonitor(&asked_about, answer.asked_left);
        if (answer.asked_left) return answer;
        break;
      case Woken::kInput: {
        char byte = '\0';
        if (!ReadInputByte(byte)) {
          // A line cut short by the end of the input is no answer.
          ended_ = WatchEnd::kEndOfInput;
          break;
        }
        if (byte == '\n') {
          answer.line = line;
          return answer;
        }
        if (byte != '\0') line += byte;
        break;
      }
    }
  }
  answer.end = ended_;
  return answer;
}

}  // namespace exam_disk
