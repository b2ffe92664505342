// Logs every top-level window that some client shows while it runs, one line each:
// "map CLASS" (CLASS is the class part of WM_CLASS, "-" for none). With a window
// manager a client's window is reparented into a frame when it is mapped; without
// one it is mapped on the root; override-redirect windows (menus, pop-ups) are mapped
// on the root in both cases. Prints "ready" once it listens; ends on SIGTERM.
#include <cstdio>

#include "x_client.h"

int main() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "x_map_watch: cannot open display\n");
    return 2;
  }
  bench::HandleStopSignals();
  XSetErrorHandler(bench::IgnoreXError);
  const Window root = DefaultRootWindow(display);
  XSelectInput(display, root, SubstructureNotifyMask);
  XSync(display, False);
  std::printf("ready\n");
  std::fflush(stdout);

  XEvent event;
  while (bench::NextEvent(display, &event)) {
    Window shown = 0;
    if (event.type == ReparentNotify && event.xreparent.event == root &&
        event.xreparent.parent != root) {
      shown = event.xreparent.window;
    } else if (event.type == MapNotify && event.xmap.event == root) {
      shown = event.xmap.window;
    }
    if (shown != 0) {
      std::printf("map %s\n", bench::WindowClass(display, shown).c_str());
      std::fflush(stdout);
    }
  }
  XCloseDisplay(display);
  return 0;
}
