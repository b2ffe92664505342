// A stand-in for the companion exam program: one window with the WM_CLASS and title
// asked for. Prints "ready 0xID framed|unframed" once the window is as asked (viewable,
// and managed under a window manager, unless --unmapped), then one line per
// ClientMessage, "message TYPE 0xL0 L1 L2"; ends with 0 after the first POSTED_MESSAGE,
// or prints "timeout" and ends with 3.
//
// fake_companion [--class CLASS] [--instance NAME] [--title TITLE] [--unmapped]
//                [--transient] [--managed] [--timeout SECONDS]
// Without --class the window has no WM_CLASS. --transient makes it WM_TRANSIENT_FOR a
// second, plain window. --managed waits until a window manager has put WM_STATE on it.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
  // Unset differs from empty: main writes WM_CLASS only when this holds a value, so --class ""
  // still gives the window a WM_CLASS, with an empty class part. Without --class, --instance has
  // no effect.
  std::optional<std::string> window_class;
  std::string instance = "fake-companion";
  std::string title = "fake companion";
  bool unmapped = false;
  bool transient = false;
  bool managed = false;
  int timeout_seconds = 20;
};

[[noreturn]] void Usage(const char* why) {
  std::fprintf(stderr, "fake_companion: %s\n", why);
  std::exit(64);
}

Options Parse(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Takes the argument after the option and moves i past it, so the loop never reads a value as
    // an option: "--title --managed" sets the title to "--managed".
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) Usage("missing value");
      return argv[++i];
    };
    if (arg == "--class") {
      options.window_class = value();
    } else if (arg == "--instance") {
      options.instance = value();
    } else if (arg == "--title") {
      options.title = value();
    } else if (arg == "--unmapped") {
      options.unmapped = true;
    } else if (arg == "--transient") {
      options.transient = true;
    } else if (arg == "--managed") {
      options.managed = true;
    } else if (arg == "--timeout") {
      // Text that is not a number becomes 0, which puts the deadline at the start; the window is
      // still tested once before the program gives up.
      options.timeout_seconds = std::atoi(value().c_str());
    } else {
      Usage("unknown option");
    }
  }
  return options;
}

Window MakeWindow(Display* display, const std::string& title) {
  const Window window =
      XCreateSimpleWindow(display, DefaultRootWindow(display), 10, 10, 200, 100, 1, 0, 0xffffff);
  XStoreName(display, window, title.c_str());
  // XStoreName sets the older WM_NAME; this property carries the same bytes marked as UTF-8, for
  // readers that want text beyond Latin-1. Format 8 makes the length a count of bytes, with no
  // final NUL.
  XChangeProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False),
                  XInternAtom(display, "UTF8_STRING", False), 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(title.data()),
                  static_cast<int>(title.size()));
  return window;
}

bool HasWmState(Display* display, Window window) {
  Atom type = None;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  // A read of length 0 fetches no content but still reports the property's type, and the type
  // stays None when the property is absent. Xlib may hand back a buffer even for an empty read,
  // hence the XFree.
  XGetWindowProperty(display, window, XInternAtom(display, "WM_STATE", False), 0, 0, False,
                     AnyPropertyType, &type, &format, &items, &after, &data);
  if (data != nullptr) XFree(data);
  return type != None;
}

bool Ready(Display* display, Window window, const Options& options) {
  // An unmapped window never becomes viewable, so waiting would only end in the timeout; --managed
  // is not looked at in this case.
  if (options.unmapped) return true;
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(display, window, &attributes) == 0) return false;
  // Viewable means that the ancestors are mapped too. A window already put into a frame that is
  // not mapped yet is therefore not ready.
  if (attributes.map_state != IsViewable) return false;
  return !options.managed || HasWmState(display, window);
}

bool Framed(Display* display, Window window) {
  Window root = None, parent = None, *children = nullptr;
  unsigned int count = 0;
  // A reparenting window manager moves the window into a frame, so its parent is no longer the
  // root. The list of children is not needed but has to be freed.
  XQueryTree(display, window, &root, &parent, &children, &count);
  if (children != nullptr) XFree(children);
  return parent != root;
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = Parse(argc, argv);
  // Output to a pipe is fully buffered by default; line buffering lets a waiting reader see each
  // line as soon as it is printed.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) Usage("cannot open display");
  // One deadline covers both waits: with 20 seconds, 3 spent on getting ready leave 17 for the
  // messages.
  const auto deadline = Clock::now() + std::chrono::seconds(options.timeout_seconds);

  const Window window = MakeWindow(display, options.title);
  if (options.window_class) {
    XClassHint hint{};
    hint.res_name = const_cast<char*>(options.instance.c_str());
    hint.res_class = const_cast<char*>(options.window_class->c_str());
    XSetClassHint(display, window, &hint);
  }
  if (options.transient) {
    const Window owner = MakeWindow(display, "fake companion owner");
    XMapWindow(display, owner);
    XSetTransientForHint(display, window, owner);
  }
  // Mapped last, so that a window manager handling the new window finds its title, class and owner
  // already set.
  if (!options.unmapped) XMapWindow(display, window);
  XSync(display, False);

  while (!Ready(display, window, options)) {
    if (Clock::now() > deadline) {
      std::printf("timeout\n");
      XCloseDisplay(display);
      return 3;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // The frame is looked up once, at this moment; one added later is not reported.
  std::printf("ready 0x%lx %s\n", window, Framed(display, window) ? "framed" : "unframed");

  const Atom posted = XInternAtom(display, "POSTED_MESSAGE", False);
  pollfd connection{ConnectionNumber(display), POLLIN, 0};
  for (;;) {
    // Empties Xlib's own queue before sleeping. Events may already have been read from the socket,
    // for instance while XGetAtomName waited for its reply, and poll would not wake for those.
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      // No event mask is selected: a ClientMessage reaches the window's creator without one. Other
      // unrequested events, such as MappingNotify, are dropped here.
      if (event.type != ClientMessage) continue;
      char* name = XGetAtomName(display, event.xclient.message_type);
      std::printf("message %s 0x%lx %ld %ld\n", name != nullptr ? name : "?",
                  event.xclient.data.l[0], event.xclient.data.l[1], event.xclient.data.l[2]);
      if (name != nullptr) XFree(name);
      if (event.xclient.message_type == posted) {
        XCloseDisplay(display);
        return 0;
      }
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) break;
    // The result is not needed: after input, a timeout or a signal, the loop looks at the queue
    // and then at the deadline again.
    poll(&connection, 1, static_cast<int>(left.count()));
  }
  std::printf("timeout\n");
  XCloseDisplay(display);
  return 3;
}
