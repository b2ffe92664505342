// Small helpers shared by the benchmark's X clients.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <signal.h>

#include <string>

namespace bench {

inline volatile sig_atomic_t stop_requested = 0;

inline void RequestStop(int) { stop_requested = 1; }

// SIGTERM and SIGINT end the event loop at its next wake-up.
inline void HandleStopSignals() {
  struct sigaction action {};
  action.sa_handler = RequestStop;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
}

// Waits for the next X event, waking every 100 ms to look at stop_requested. Once a
// stop was requested it still returns the events the server sent before it learnt of
// the stop (a round trip, XSync, brings them all in), so that a helper stopped after the
// runs misses nothing they caused; then it returns false.
inline bool NextEvent(Display* display, XEvent* event) {
  while (!stop_requested) {
    if (XPending(display) > 0) {
      XNextEvent(display, event);
      return true;
    }
    pollfd fd{ConnectionNumber(display), POLLIN, 0};
    poll(&fd, 1, 100);
  }
  static bool synced = false;
  if (!synced) {
    synced = true;
    XSync(display, False);
  }
  if (XEventsQueued(display, QueuedAlready) == 0) return false;
  XNextEvent(display, event);
  return true;
}

// The class part of WM_CLASS, or "-" when the window has none (or is gone).
inline std::string WindowClass(Display* display, Window window) {
  XClassHint hint{};
  if (XGetClassHint(display, window, &hint) == 0) return "-";
  std::string result = hint.res_class != nullptr ? hint.res_class : "-";
  if (hint.res_name != nullptr) XFree(hint.res_name);
  if (hint.res_class != nullptr) XFree(hint.res_class);
  return result;
}

// Windows vanish while the benchmark looks at them; such errors are expected.
inline int IgnoreXError(Display*, XErrorEvent*) { return 0; }

}  // namespace bench
