// Stands in for the companion exam program: maps a top-level window of class
// "KAM Torvane", prints "ready" once it is mapped, and counts the hand-off messages
// (ClientMessage POSTED_MESSAGE, 0x1400, 0, 0) until SIGTERM, then prints
// "received N" and ends.
#include <X11/Xatom.h>

#include <cstdio>

#include "x_client.h"

int main() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "companion_window: cannot open display\n");
    return 2;
  }
  bench::HandleStopSignals();
  XSetErrorHandler(bench::IgnoreXError);

  const int screen = DefaultScreen(display);
  Window window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, 120, 80, 0,
                                      BlackPixel(display, screen), WhitePixel(display, screen));
  char name[] = "companion";
  char klass[] = "KAM Torvane";
  XClassHint hint{name, klass};
  XSetClassHint(display, window, &hint);
  XStoreName(display, window, "bench companion");
  XSelectInput(display, window, StructureNotifyMask);
  XMapWindow(display, window);

  const Atom posted = XInternAtom(display, "POSTED_MESSAGE", False);
  long received = 0;
  bool announced = false;
  XEvent event;
  while (bench::NextEvent(display, &event)) {
    if (event.type == MapNotify && !announced) {
      announced = true;
      std::printf("ready\n");
      std::fflush(stdout);
    } else if (event.type == ClientMessage && event.xclient.message_type == posted &&
               event.xclient.format == 32 && event.xclient.data.l[0] == 0x1400 &&
               event.xclient.data.l[1] == 0 && event.xclient.data.l[2] == 0) {
      ++received;
    }
  }
  std::printf("received %ld\n", received);
  XCloseDisplay(display);
  return 0;
}
