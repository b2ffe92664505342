// Pings the client that made a window, as a window manager does (_NET_WM_PING), and waits
// for its answer: a client answers from its event loop, so an answer means that it has
// read every event the X server sent it before the ping. Process tests use it to wait
// until a program has caught up with the keys and clicks sent to it (lib.sh, e2e_settle).
//
//   wm_ping WINDOW [ROUNDS [TIMEOUT]]
//
// WINDOW in decimal or 0x hex. ROUNDS pings (default 1), each sent once the one before it
// has been answered; TIMEOUT seconds for all of them (default 10). Exit status: 0 when
// every ping was answered, 1 on time-out, 2 on bad usage, or when WINDOW does not exist
// or does not take the ping (no _NET_WM_PING in its WM_PROTOCOLS).

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

using Clock = std::chrono::steady_clock;

bool bad_window = false;

int NoteError(Display*, XErrorEvent* error) {
  if (error->error_code == BadWindow) bad_window = true;
  return 0;
}

bool TakesPing(Display* display, Window window, Atom ping) {
  Atom* atoms = nullptr;
  int count = 0;
  if (XGetWMProtocols(display, window, &atoms, &count) == 0) return false;
  bool found = false;
  for (int i = 0; i < count; ++i) found = found || atoms[i] == ping;
  XFree(atoms);
  return found;
}

// A current server time, as a ping carries one: that of a property change on a window
// of our own.
Time ServerTime(Display* display, Window own, Atom stamp) {
  XChangeProperty(display, own, stamp, XA_INTEGER, 32, PropModeAppend, nullptr, 0);
  XEvent event;
  XWindowEvent(display, own, PropertyChangeMask, &event);
  return event.xproperty.time;
}

bool IsAnswer(const XEvent& event, Window root, Atom protocols, Atom ping, Time time,
              Window window) {
  return event.type == ClientMessage && event.xclient.window == root &&
         event.xclient.message_type == protocols && event.xclient.format == 32 &&
         static_cast<Atom>(event.xclient.data.l[0]) == ping &&
         static_cast<Time>(event.xclient.data.l[1]) == time &&
         static_cast<Window>(event.xclient.data.l[2]) == window;
}

int Ping(Display* display, Window window, int rounds, int timeout) {
  XSetErrorHandler(NoteError);
  const Window root = DefaultRootWindow(display);
  const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
  const Atom ping = XInternAtom(display, "_NET_WM_PING", False);
  const Atom stamp = XInternAtom(display, "_E2E_WM_PING_TIME", False);
  if (!TakesPing(display, window, ping) || bad_window) {
    std::fprintf(stderr, "wm_ping: window 0x%lx does not take _NET_WM_PING\n", window);
    return 2;
  }
  // The answer goes to the root window, for the clients that select StructureNotify
  // there (and for the window manager, which selects SubstructureRedirect).
  XSelectInput(display, root, StructureNotifyMask);
  const Window own = XCreateSimpleWindow(display, root, 0, 0, 1, 1, 0, 0, 0);
  XSelectInput(display, own, PropertyChangeMask);
  const auto deadline = Clock::now() + std::chrono::seconds(timeout);

  for (int round = 0; round < rounds; ++round) {
    const Time time = ServerTime(display, own, stamp);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = protocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(ping);
    event.xclient.data.l[1] = static_cast<long>(time);
    event.xclient.data.l[2] = static_cast<long>(window);
    // Event mask 0: the event goes to the client that made the window.
    XSendEvent(display, window, False, NoEventMask, &event);
    XSync(display, False);
    if (bad_window) {
      std::fprintf(stderr, "wm_ping: window 0x%lx is gone\n", window);
      return 2;
    }
    for (;;) {
      bool answered = false;
      while (!answered && XPending(display) > 0) {
        XEvent reply;
        XNextEvent(display, &reply);
        answered = IsAnswer(reply, root, protocols, ping, time, window);
      }
      if (answered) break;
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      if (left.count() <= 0) {
        std::fprintf(stderr, "wm_ping: no answer from window 0x%lx within %d s\n", window, timeout);
        return 1;
      }
      pollfd connection{ConnectionNumber(display), POLLIN, 0};
      poll(&connection, 1, static_cast<int>(left.count()));
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 4) {
    std::fprintf(stderr, "usage: wm_ping WINDOW [ROUNDS [TIMEOUT]]\n");
    return 2;
  }
  char* end = nullptr;
  const Window window = std::strtoul(argv[1], &end, 0);
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 1;
  const int timeout = argc > 3 ? std::atoi(argv[3]) : 10;
  if (*end != '\0' || window == 0 || rounds < 1 || timeout < 1) {
    std::fprintf(stderr, "usage: wm_ping WINDOW [ROUNDS [TIMEOUT]]\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "wm_ping: cannot open display\n");
    return 2;
  }
  const int status = Ping(display, window, rounds, timeout);
  XCloseDisplay(display);
  return status;
}
