#include "read_deadline.h"

#include <sys/socket.h>

#include <cerrno>

namespace platform::x11 {
namespace {

// Async-signal-safe: shutdown is, and the descriptor travels in the signal's value.
void ShutDownReading(int /*signal*/, siginfo_t* info, void* /*context*/) {
  const int saved_errno = errno;
  if (info != nullptr && info->si_code == SI_TIMER) ::shutdown(info->si_value.sival_int, SHUT_RD);
  errno = saved_errno;
}

}  // namespace

ReadDeadline::ReadDeadline(int fd, Deadline deadline) {
  const auto left = deadline - std::chrono::steady_clock::now();
  if (left <= Deadline::duration::zero()) {
    ::shutdown(fd, SHUT_RD);
    return;
  }
  struct sigaction action {};
  action.sa_sigaction = ShutDownReading;
  action.sa_flags = SA_SIGINFO | SA_RESTART;
  sigemptyset(&action.sa_mask);
  if (::sigaction(SIGALRM, &action, &previous_) != 0) {
    ::shutdown(fd, SHUT_RD);  // no way to bound the wait: fail now rather than maybe hang
    return;
  }
  handler_set_ = true;

  struct sigevent event {};
  event.sigev_notify = SIGEV_SIGNAL;
  event.sigev_signo = SIGALRM;
  event.sigev_value.sival_int = fd;
  if (::timer_create(CLOCK_MONOTONIC, &event, &timer_) != 0) {
    ::shutdown(fd, SHUT_RD);
    return;
  }
  timer_made_ = true;
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
  const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(left - seconds);
  struct itimerspec when {};
  when.it_value.tv_sec = static_cast<time_t>(seconds.count());
  when.it_value.tv_nsec = static_cast<long>(nanoseconds.count());
  if (::timer_settime(timer_, 0, &when, nullptr) != 0) ::shutdown(fd, SHUT_RD);
}

ReadDeadline::~ReadDeadline() {
  if (!handler_set_) return;
  // With SIGALRM blocked, the timer goes and a signal it raised meanwhile is taken in, so
  // that restoring the previous action (by default: end the process) can never meet it.
  sigset_t alarm, before;
  sigemptyset(&alarm);
  sigaddset(&alarm, SIGALRM);
  ::sigprocmask(SIG_BLOCK, &alarm, &before);
  if (timer_made_) ::timer_delete(timer_);
  const struct timespec no_wait {};
  siginfo_t info;
  while (::sigtimedwait(&alarm, &info, &no_wait) == SIGALRM) {
  }
  ::sigaction(SIGALRM, &previous_, nullptr);
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
}

}  // namespace platform::x11
