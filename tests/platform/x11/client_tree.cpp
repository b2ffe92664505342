// Window trees that decide which window the companion lookup takes as a top's client:
// mapped override-redirect tops (never framed) with windows below them, some carrying
// WM_STATE, some the class "KAM Torvane". Builds the tree CASE names, then prints
// "ready found 0xID" or "ready none" (what the lookup must find) and waits until it is
// killed.
//
// client_tree CASE
//   depth-16      the only window with WM_STATE lies 16 levels below the top: found
//   depth-17      ... 17 levels below: out of reach, the top is its own client: none
//   top-state     the top carries WM_STATE, a child the class with WM_STATE: none
//   shallower     a companion 2 levels down, another client 1 level down: none
//   first-other   two clients on one level, the first of another class: none
//   first-match   two clients on one level, the first the companion: found
//   unreached     no window with WM_STATE below a top of the companion's class: found

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

Display* display = nullptr;
Atom wm_state = None;

Window Make(Window parent) {
  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;
  const Window window = XCreateWindow(display, parent, 0, 0, 10, 10, 0, CopyFromParent, InputOutput,
                                      CopyFromParent, CWOverrideRedirect, &attributes);
  XMapWindow(display, window);
  return window;
}

Window MakeTop() {
  const Window top = Make(DefaultRootWindow(display));
  return top;
}

void SetState(Window window) {
  const long state[2] = {1, None};  // NormalState
  XChangeProperty(display, window, wm_state, wm_state, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(state), 2);
}

void SetClass(Window window, const char* klass) {
  const std::string value = std::string("tree") + '\0' + klass + '\0';
  XChangeProperty(display, window, XA_WM_CLASS, XA_STRING, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(value.data()),
                  static_cast<int>(value.size()));
}

// A client: WM_STATE and a class.
Window Client(Window parent, const char* klass) {
  const Window window = Make(parent);
  SetState(window);
  SetClass(window, klass);
  return window;
}

Window Chain(Window top, int depth) {
  Window parent = top;
  for (int i = 1; i < depth; ++i) parent = Make(parent);
  return Client(parent, "KAM Torvane");
}

constexpr const char* kCompanion = "KAM Torvane";

// The window the lookup must find, or None.
Window Build(const std::string& name) {
  const Window top = MakeTop();
  if (name == "depth-16") return Chain(top, 16);
  if (name == "depth-17") {
    Chain(top, 17);
    return None;
  }
  if (name == "top-state") {
    SetState(top);
    SetClass(top, "other");
    Client(top, kCompanion);
    return None;
  }
  if (name == "shallower") {
    Client(Make(top), kCompanion);  // listed first, a level deeper
    Client(top, "other");
    return None;
  }
  if (name == "first-other") {
    Client(top, "other");
    Client(top, kCompanion);
    return None;
  }
  if (name == "first-match") {
    const Window companion = Client(top, kCompanion);
    Client(top, "other");
    return companion;
  }
  if (name == "unreached") {
    SetClass(top, kCompanion);
    Make(Make(top));
    return top;
  }
  std::fprintf(stderr, "client_tree: unknown case %s\n", name.c_str());
  std::exit(64);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: client_tree CASE\n");
    return 64;
  }
  display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "client_tree: cannot open display\n");
    return 2;
  }
  wm_state = XInternAtom(display, "WM_STATE", False);
  const Window expected = Build(argv[1]);
  XSync(display, False);
  if (expected == None) {
    std::printf("ready none\n");
  } else {
    std::printf("ready found 0x%lx\n", expected);
  }
  std::fflush(stdout);
  for (;;) pause();
}
