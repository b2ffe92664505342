// Windows that make the companion lookup's reads large: a top-level window whose
// WM_CLASS is many MiB long, a top-level window above a deep chain of windows, and
// many small top-level windows. All are override-redirect (a window manager leaves them
// unframed, so the lookup walks below them) and mapped; WM_STATE is named so the lookup
// walks below them also without a window manager. Prints "ready" once the server holds
// them all, then waits until it is killed.
//
// window_clutter [--class-mib N] [--chain DEPTH] [--tops COUNT]

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Options {
  int class_mib = 0;
  int chain = 0;
  int tops = 0;
};

[[noreturn]] void Usage(const char* why) {
  std::fprintf(stderr, "window_clutter: %s\n", why);
  std::exit(64);
}

Options Parse(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (i + 1 >= argc) Usage("missing value");
    const int value = std::atoi(argv[++i]);
    if (arg == "--class-mib") {
      options.class_mib = value;
    } else if (arg == "--chain") {
      options.chain = value;
    } else if (arg == "--tops") {
      options.tops = value;
    } else {
      Usage("unknown option");
    }
  }
  return options;
}

Window MakeWindow(Display* display, Window parent) {
  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;
  return XCreateWindow(display, parent, 0, 0, 1, 1, 0, CopyFromParent, InputOutput, CopyFromParent,
                       CWOverrideRedirect, &attributes);
}

void SetClass(Display* display, Window window, const std::string& value) {
  XChangeProperty(display, window, XA_WM_CLASS, XA_STRING, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(value.data()),
                  static_cast<int>(value.size()));
}

// An instance name, then a class of MIB MiB that never ends, appended in the largest
// pieces the server takes (BIG-REQUESTS).
void MakeLongClassWindow(Display* display, int mib) {
  const Window window = MakeWindow(display, DefaultRootWindow(display));
  SetClass(display, window, std::string("clutter\0", 8));
  // Bytes per request, less room for the request's own fields.
  const long piece = (XExtendedMaxRequestSize(display) - 64) * 4;
  const std::string chunk(static_cast<std::size_t>(piece), 'K');
  for (long left = static_cast<long>(mib) << 20; left > 0; left -= piece) {
    XChangeProperty(display, window, XA_WM_CLASS, XA_STRING, 8, PropModeAppend,
                    reinterpret_cast<const unsigned char*>(chunk.data()),
                    static_cast<int>(std::min(left, piece)));
  }
  XMapWindow(display, window);
}

void MakeChain(Display* display, int depth) {
  const Window top = MakeWindow(display, DefaultRootWindow(display));
  SetClass(display, top, std::string("clutter\0Clutter\0", 16));
  Window parent = top;
  for (int i = 0; i < depth; ++i) parent = MakeWindow(display, parent);
  XMapWindow(display, top);
}

void MakeTops(Display* display, int count) {
  for (int i = 0; i < count; ++i) {
    const Window window = MakeWindow(display, DefaultRootWindow(display));
    SetClass(display, window, std::string("clutter\0Clutter\0", 16));
    XMapWindow(display, window);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = Parse(argc, argv);
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) Usage("cannot open display");
  XInternAtom(display, "WM_STATE", False);
  if (options.class_mib > 0) MakeLongClassWindow(display, options.class_mib);
  if (options.chain > 0) MakeChain(display, options.chain);
  if (options.tops > 0) MakeTops(display, options.tops);
  XSync(display, False);
  std::printf("ready\n");
  std::fflush(stdout);
  for (;;) pause();
}
