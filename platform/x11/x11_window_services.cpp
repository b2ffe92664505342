// FindWindowA and PostMessageA for the companion hand-off, on one Xlib connection.
//
// A companion is a top-level window whose WM_CLASS class part names it. Under a window
// manager the root's children are frames; the window the companion made is the first
// descendant carrying WM_STATE. The message travels as a ClientMessage of type
// POSTED_MESSAGE, format 32: l[0] message, l[1] first parameter, l[2] second.

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "platform/companion.h"
#include "wm_class.h"
#include "x11_error_scope.h"

namespace platform {

namespace {

class X11WindowServices final : public WindowServices {
 public:
  X11WindowServices() {
    x11::X11ErrorScope errors;
    {
      x11::QuietStderr quiet;
      display_ = XOpenDisplay(nullptr);
    }
    if (display_ != nullptr) XSetIOErrorExitHandler(display_, &MarkLost, &connection_lost_);
  }

  ~X11WindowServices() override {
    if (display_ == nullptr) return;
    // Closing reads what the server still had to say, such as the error for a message
    // posted to a window that has gone; that stays silent too.
    x11::X11ErrorScope errors;
    XCloseDisplay(display_);
  }

  X11WindowServices(const X11WindowServices&) = delete;
  X11WindowServices& operator=(const X11WindowServices&) = delete;

  std::optional<NativeWindow> FindWindowByClass(std::string_view class_name) override {
    if (!Usable()) return std::nullopt;
    x11::X11ErrorScope errors;
    const Atom wm_state = XInternAtom(display_, "WM_STATE", True);
    const std::vector<Window> tops = Children(DefaultRootWindow(display_));
    // XQueryTree lists bottom to top; the topmost match wins, as on Windows.
    for (auto top = tops.rbegin(); top != tops.rend() && Usable(); ++top) {
      if (!Viewable(*top)) continue;
      const Window client = ClientWindow(*top, wm_state);
      if (HasProperty(client, XA_WM_TRANSIENT_FOR)) continue;
      const std::optional<std::string> wm_class = StringProperty(client, XA_WM_CLASS);
      if (!wm_class) continue;
      const auto window_class = x11::ClassPartOfWmClass(*wm_class);
      if (window_class && x11::EqualIgnoringAsciiCase(*window_class, class_name)) {
        return static_cast<NativeWindow>(client);
      }
    }
    return std::nullopt;
  }

  void PostWindowMessage(NativeWindow window, std::uint32_t message, std::intptr_t wparam,
                         std::intptr_t lparam) override {
    if (!Usable()) return;
    x11::X11ErrorScope errors;
    const Atom type = XInternAtom(display_, "POSTED_MESSAGE", False);
    if (type == None) return;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(message);
    event.xclient.data.l[1] = static_cast<long>(wparam);
    event.xclient.data.l[2] = static_cast<long>(lparam);
    // Event mask 0: delivered to the client that created the window. No answer is
    // awaited; a window that vanished meanwhile only earns an error nobody reads.
    XSendEvent(display_, window, False, NoEventMask, &event);
    XFlush(display_);
  }

 private:
  static void MarkLost(Display*, void* lost) { *static_cast<bool*>(lost) = true; }

  bool Usable() const { return display_ != nullptr && !connection_lost_; }

  std::vector<Window> Children(Window window) {
    Window root = None;
    Window parent = None;
    Window* children = nullptr;
    unsigned int count = 0;
    std::vector<Window> result;
    if (XQueryTree(display_, window, &root, &parent, &children, &count) != 0 &&
        children != nullptr) {
      result.assign(children, children + count);
    }
    if (children != nullptr) XFree(children);
    return result;
  }

  bool Viewable(Window window) {
    XWindowAttributes attributes{};
    return XGetWindowAttributes(display_, window, &attributes) != 0 &&
           attributes.map_state == IsViewable;
  }

  bool HasProperty(Window window, Atom property) {
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long bytes_after = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(display_, window, property, 0, 0, False, AnyPropertyType,
                                          &type, &format, &items, &bytes_after, &data);
    if (data != nullptr) XFree(data);
    return status == Success && type != None;
  }

  // An 8-bit property's bytes, whole; nullopt when absent or of another format.
  std::optional<std::string> StringProperty(Window window, Atom property) {
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long bytes_after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display_, window, property, 0, 0, False, AnyPropertyType, &type, &format,
                           &items, &bytes_after, &data) != Success) {
      return std::nullopt;
    }
    if (data != nullptr) XFree(data);
    if (type == None || format != 8) return std::nullopt;
    data = nullptr;
    const long length = static_cast<long>((bytes_after + 3) / 4);
    if (XGetWindowProperty(display_, window, property, 0, length, False, AnyPropertyType, &type,
                           &format, &items, &bytes_after, &data) != Success) {
      return std::nullopt;
    }
    std::optional<std::string> result;
    if (type != None && format == 8 && data != nullptr) {
      result.emplace(reinterpret_cast<const char*>(data), items);
    }
    if (data != nullptr) XFree(data);
    return result;
  }

  // The window its client made inside a top-level window: the top itself when it
  // carries WM_STATE or no window manager ever named that atom, else the first
  // descendant with WM_STATE, level by level, else the top itself.
  Window ClientWindow(Window top, Atom wm_state) {
    if (wm_state == None || HasProperty(top, wm_state)) return top;
    std::deque<Window> queue;
    for (Window child : Children(top)) queue.push_back(child);
    while (!queue.empty() && Usable()) {
      const Window window = queue.front();
      queue.pop_front();
      if (HasProperty(window, wm_state)) return window;
      for (Window child : Children(window)) queue.push_back(child);
    }
    return top;
  }

  Display* display_ = nullptr;
  bool connection_lost_ = false;
};

}  // namespace

std::unique_ptr<WindowServices> ConnectWindowServices() {
  return std::make_unique<X11WindowServices>();
}

}  // namespace platform
