// FindWindowA and PostMessageA for the companion hand-off, on one X connection (libxcb).
//
// A companion is a top-level window whose WM_CLASS class part names it. Under a window
// manager the root's children are frames; the window the companion made is the first
// descendant carrying WM_STATE. The message travels as a ClientMessage of type
// POSTED_MESSAGE, format 32: l[0] message, l[1] first parameter, l[2] second.
//
// The lookup runs on every start, so it must cost little more than connecting. It asks
// its questions one tree level at a time: every request of a level is sent before the
// first reply is read, so the walk costs one round trip per level of the tree (three or
// four under a window manager) however many windows the desktop holds. What it reads is
// bounded whatever other clients put on the display: the first few KiB of each
// WM_CLASS, a few levels below each top-level window, and everything within the
// connection's deadline.

#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "display_connection.h"
#include "platform/ascii_case.h"
#include "platform/companion.h"
#include "wm_class.h"

namespace platform {

namespace {

struct FreeReply {
  void operator()(void* reply) const { std::free(reply); }
};
template <class T>
using Reply = std::unique_ptr<T, FreeReply>;

// WM_CLASS is two short names. Only this many 32-bit units of it are read (4 KiB): a
// class that does not end within them is no match (see ClassPartOfWmClass).
constexpr std::uint32_t kClassRequestUnits = 1024;

// How far below a top-level window its client window is looked for. Window managers
// put the client one or two levels below the frame; a deeper chain is not walked to its
// end, and its top counts as its own client.
constexpr int kClientSearchDepth = 16;

// What the lookup needs to know of one window, asked for all at once.
struct WindowFacts {
  bool has_wm_state = false;
  bool transient = false;
  std::optional<std::string> wm_class;  // the start of an 8-bit WM_CLASS value
  bool wm_class_complete = false;       // the value ends within what was read
  std::vector<xcb_window_t> children;   // bottom to top
};

// The requests for one window's facts, sent but not yet answered.
struct PendingFacts {
  std::optional<xcb_get_property_cookie_t> wm_state;
  xcb_get_property_cookie_t transient_for;
  xcb_get_property_cookie_t wm_class;
  xcb_query_tree_cookie_t tree;
};

class XcbWindowServices final : public WindowServices {
 public:
  XcbWindowServices() : display_(std::chrono::steady_clock::now() + kDisplayTimeout) {}

  ~XcbWindowServices() override {
    // A request the server has not answered yet may be dropped when the connection
    // closes right behind it (measured: about one posted message in twenty with Xvfb),
    // so a posted message is seen through before closing, as Xlib's XCloseDisplay does.
    if (posted_ && Usable()) {
      std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    }
  }

  XcbWindowServices(const XcbWindowServices&) = delete;
  XcbWindowServices& operator=(const XcbWindowServices&) = delete;

  bool Connected() const override { return Usable(); }

  std::optional<NativeWindow> FindWindowByClass(std::string_view class_name) override {
    if (!Usable()) return std::nullopt;
    const auto atom_cookie = xcb_intern_atom(connection_, 1, 8, "WM_STATE");
    const auto root_tree = xcb_query_tree(connection_, display_.root());
    const xcb_atom_t wm_state = AtomOf(atom_cookie);
    const std::vector<xcb_window_t> top_windows = Children(root_tree);

    // Level 0: the tops themselves, with their attributes.
    struct Top {
      xcb_window_t window = 0;
      bool viewable = false;
      WindowFacts facts;        // of the top
      xcb_window_t client = 0;  // 0 while still looked for
      WindowFacts client_facts;
    };
    std::vector<Top> tops;
    tops.reserve(top_windows.size());
    std::vector<xcb_get_window_attributes_cookie_t> attributes;
    std::vector<PendingFacts> pending;
    for (const xcb_window_t window : top_windows) {
      tops.emplace_back().window = window;
      attributes.push_back(xcb_get_window_attributes(connection_, window));
      pending.push_back(AskFacts(window, wm_state));
    }
    for (std::size_t i = 0; i < tops.size(); ++i) {
      Top& top = tops[i];
      Reply<xcb_get_window_attributes_reply_t> reply(
          xcb_get_window_attributes_reply(connection_, attributes[i], nullptr));
      top.viewable = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
      top.facts = ReadFacts(pending[i]);
      // The top is its own client when it carries WM_STATE or no window manager ever
      // named that atom; an unmapped top is skipped and needs no client.
      if (!top.viewable || wm_state == XCB_ATOM_NONE || top.facts.has_wm_state) {
        top.client = top.window;
        top.client_facts = top.facts;
      }
    }

    // Breadth first below every top still without a client, at most kClientSearchDepth
    // levels down, all tops' windows of one depth in one batch. A level lists each top's windows in
    // the order a queue would visit them, so the first with WM_STATE in a top's part of a level is
    // the one a breadth-first search from that top finds.
    struct Entry {
      std::size_t top;
      xcb_window_t window;
    };
    std::vector<Entry> level;
    for (std::size_t i = 0; i < tops.size(); ++i) {
      if (tops[i].client != 0) continue;
      for (const xcb_window_t child : tops[i].facts.children) level.push_back({i, child});
    }
    for (int depth = 1; depth <= kClientSearchDepth && !level.empty() && Usable(); ++depth) {
      pending.clear();
      for (const Entry& entry : level) pending.push_back(AskFacts(entry.window, wm_state));
      std::vector<Entry> next;
      for (std::size_t j = 0; j < level.size(); ++j) {
        WindowFacts facts = ReadFacts(pending[j]);
        Top& top = tops[level[j].top];
        if (top.client != 0) continue;
        if (facts.has_wm_state) {
          top.client = level[j].window;
          top.client_facts = std::move(facts);
          continue;
        }
        for (const xcb_window_t child : facts.children) next.push_back({level[j].top, child});
      }
      // A found top's deeper windows are of no more interest.
      std::erase_if(next, [&tops](const Entry& entry) { return tops[entry.top].client != 0; });
      level = std::move(next);
    }
    if (!Usable()) return std::nullopt;

    // XQueryTree lists bottom to top; the topmost match wins, as on Windows.
    for (auto top = tops.rbegin(); top != tops.rend(); ++top) {
      if (!top->viewable) continue;
      if (top->client == 0) {  // no descendant within reach carries WM_STATE
        top->client = top->window;
        top->client_facts = std::move(top->facts);
      }
      const WindowFacts& client = top->client_facts;
      if (client.transient || !client.wm_class) continue;
      const auto window_class = x11::ClassPartOfWmClass(*client.wm_class, client.wm_class_complete);
      if (window_class && EqualIgnoringAsciiCase(*window_class, class_name)) {
        return static_cast<NativeWindow>(top->client);
      }
    }
    return std::nullopt;
  }

  void PostWindowMessage(NativeWindow window, std::uint32_t message, std::intptr_t wparam,
                         std::intptr_t lparam) override {
    if (!Usable()) return;
    const xcb_atom_t type =
        AtomOf(xcb_intern_atom(connection_, 0, std::strlen(kPostedMessage), kPostedMessage));
    if (type == XCB_ATOM_NONE) return;
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = type;
    // On the wire each long is 32 bits; a negative parameter keeps its two's complement.
    event.data.data32[0] = message;
    event.data.data32[1] = static_cast<std::uint32_t>(wparam);
    event.data.data32[2] = static_cast<std::uint32_t>(lparam);
    // Event mask 0: delivered to the client that created the window. No answer is
    // awaited; a window that vanished meanwhile only earns an error nobody reads.
    static_assert(sizeof event == 32);
    xcb_send_event(connection_, 0, window, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(connection_);
    posted_ = true;
  }

 private:
  static constexpr const char* kPostedMessage = "POSTED_MESSAGE";

  bool Usable() const { return display_.Usable(); }

  // Errors (a window that vanished between listing and asking) come back in place of
  // the reply and read as "nothing there".
  template <class Cookie, class ReplyFn>
  auto Answer(Cookie cookie, ReplyFn reply_fn) {
    xcb_generic_error_t* error = nullptr;
    auto* reply = reply_fn(connection_, cookie, &error);
    std::free(error);
    return Reply<std::remove_pointer_t<decltype(reply)>>(reply);
  }

  xcb_atom_t AtomOf(xcb_intern_atom_cookie_t cookie) {
    const auto reply = Answer(cookie, xcb_intern_atom_reply);
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
  }

  std::vector<xcb_window_t> Children(xcb_query_tree_cookie_t cookie) {
    const auto reply = Answer(cookie, xcb_query_tree_reply);
    if (!reply) return {};
    const xcb_window_t* children = xcb_query_tree_children(reply.get());
    return {children, children + xcb_query_tree_children_length(reply.get())};
  }

  PendingFacts AskFacts(xcb_window_t window, xcb_atom_t wm_state) {
    PendingFacts pending{std::nullopt, {}, {}, {}};
    if (wm_state != XCB_ATOM_NONE) {
      pending.wm_state =
          xcb_get_property(connection_, 0, window, wm_state, XCB_GET_PROPERTY_TYPE_ANY, 0, 0);
    }
    pending.transient_for = xcb_get_property(connection_, 0, window, XCB_ATOM_WM_TRANSIENT_FOR,
                                             XCB_GET_PROPERTY_TYPE_ANY, 0, 0);
    pending.wm_class = xcb_get_property(connection_, 0, window, XCB_ATOM_WM_CLASS,
                                        XCB_GET_PROPERTY_TYPE_ANY, 0, kClassRequestUnits);
    pending.tree = xcb_query_tree(connection_, window);
    return pending;
  }

  WindowFacts ReadFacts(const PendingFacts& pending) {
    WindowFacts facts;
    if (pending.wm_state) {
      const auto reply = Answer(*pending.wm_state, xcb_get_property_reply);
      facts.has_wm_state = reply && reply->type != XCB_ATOM_NONE;
    }
    {
      const auto reply = Answer(pending.transient_for, xcb_get_property_reply);
      facts.transient = reply && reply->type != XCB_ATOM_NONE;
    }
    {
      const auto reply = Answer(pending.wm_class, xcb_get_property_reply);
      if (reply && reply->type != XCB_ATOM_NONE && reply->format == 8) {
        facts.wm_class.emplace(
            static_cast<const char*>(xcb_get_property_value(reply.get())),
            static_cast<std::size_t>(xcb_get_property_value_length(reply.get())));
        facts.wm_class_complete = reply->bytes_after == 0;
      }
    }
    facts.children = Children(pending.tree);
    return facts;
  }

  x11::DisplayConnection display_;
  // The display's connection, or null; for the libxcb calls.
  xcb_connection_t* const connection_ = display_.get();
  bool posted_ = false;
};

}  // namespace

std::unique_ptr<WindowServices> ConnectWindowServices() {
  return std::make_unique<XcbWindowServices>();
}

}  // namespace platform
