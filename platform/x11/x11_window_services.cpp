// FindWindowA and PostMessageA for the companion hand-off, on one X connection (libxcb).
//
// A companion is a top-level window whose WM_CLASS class part names it. Under a window
// manager the root's children are frames; the window the companion made is the first
// descendant carrying WM_STATE. The message travels as a ClientMessage of type
// POSTED_MESSAGE, format 32: l[0] message, l[1] first parameter, l[2] second.
//
// The lookup runs on every start, so it must cost little more than connecting. The X
// server writes every reply to the socket on its own, so each question costs this
// program some waiting, and a round trip on an idle machine as much as many questions
// (docs/performance.md). So the lookup asks each window only what its
// place in the walk needs, in batches: every request of a batch is sent before the
// first reply is read. The tops' map states; then, for the mapped ones, whether they
// carry WM_STATE and their children; then, one tree level at a time, whether the
// windows below the tops still without a client carry WM_STATE, and the windows'
// children only for the tops still without one; last, WM_TRANSIENT_FOR and WM_CLASS of
// each mapped top's client alone. Under a window manager that is seven round trips, the
// connection's set-up and the post included, however many windows the desktop holds.
// What it reads is bounded whatever other clients put on the display: the first few KiB
// of each WM_CLASS, a few levels below each top-level window, and everything within the
// connection's deadline.

#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "display_connection.h"
#include "platform/ascii_case.h"
#include "platform/companion.h"
#include "wm_class.h"
#include "xcb_reply.h"

namespace platform {

namespace {

using xcb::Reply;

// WM_CLASS is two short names. Only this many 32-bit units of it are read (4 KiB): a
// class that does not end within them is no match (see ClassPartOfWmClass).
constexpr std::uint32_t kClassRequestUnits = 1024;

// How far below a top-level window its client window is looked for. Window managers
// put the client one or two levels below the frame; a deeper chain is not walked to its
// end, and its top counts as its own client.
constexpr int kClientSearchDepth = 16;

// A mapped top-level window and the window its client made (0 while still looked for).
struct Top {
  xcb_window_t window = 0;
  xcb_window_t client = 0;
};

// A top's windows at one level of the search for its client.
struct Entry {
  std::size_t top;
  xcb_window_t window;
};

// What the X server answered of a client.
struct ClientReplies {
  bool transient;
  Reply<xcb_get_property_reply_t> wm_class;
};

// What the choice needs of a client: whether it is transient for another window, and
// the class part of its WM_CLASS (none when the property is missing or malformed, or its
// class lies beyond what was read).
struct ClientFacts {
  bool transient;
  std::optional<std::string_view> window_class;
};

ClientFacts FactsOf(const ClientReplies& client) {
  const auto& reply = client.wm_class;
  if (!reply || reply->type == XCB_ATOM_NONE || reply->format != 8) return {client.transient, {}};
  const std::string_view value(
      static_cast<const char*>(xcb_get_property_value(reply.get())),
      static_cast<std::size_t>(xcb_get_property_value_length(reply.get())));
  return {client.transient, x11::ClassPartOfWmClass(value, reply->bytes_after == 0)};
}

// The client a lookup by class finds, of the tops' clients bottom to top (as XQueryTree
// lists them): the topmost one that is not transient and whose class is the one asked
// for, ignoring ASCII case, as on Windows.
std::optional<std::size_t> TopmostMatch(const std::vector<ClientFacts>& clients,
                                        std::string_view class_name) {
  for (std::size_t i = clients.size(); i-- > 0;) {
    const ClientFacts& client = clients[i];
    if (!client.transient && client.window_class &&
        EqualIgnoringAsciiCase(*client.window_class, class_name)) {
      return i;
    }
  }
  return std::nullopt;
}

class XcbWindowServices final : public WindowServices {
 public:
  XcbWindowServices() : display_(std::chrono::steady_clock::now() + kDisplayTimeout) {}

  ~XcbWindowServices() override {
    // A request the server has not answered yet may be dropped when the connection
    // closes right behind it (posted messages were lost so, docs/performance.md), so a
    // posted message is seen through before closing, as Xlib's XCloseDisplay does.
    // The question went out with the message.
    if (posted_seen_through_ && Usable()) {
      Answer(*posted_seen_through_, xcb_get_input_focus_reply);
    }
    if (posted_message_atom_ && Usable())
      xcb_discard_reply(connection_, posted_message_atom_->sequence);
  }

  XcbWindowServices(const XcbWindowServices&) = delete;
  XcbWindowServices& operator=(const XcbWindowServices&) = delete;

  bool Connected() const override { return Usable(); }

  // Probe every mapped top-level window for its client and the client's facts, then
  // decide; the display going away meanwhile means nothing found.
  std::optional<NativeWindow> FindWindowByClass(std::string_view class_name) override {
    if (!Usable()) return std::nullopt;
    auto [wm_state, tops] = MappedTops();
    FindClients(tops, wm_state);
    if (!Usable()) return std::nullopt;
    const std::vector<ClientReplies> replies = ReadClientReplies(tops);
    std::vector<ClientFacts> facts;
    facts.reserve(replies.size());
    for (const ClientReplies& client : replies) facts.push_back(FactsOf(client));
    const auto match = TopmostMatch(facts, class_name);
    if (!Usable() || !match) return std::nullopt;
    return static_cast<NativeWindow>(tops[*match].client);
  }

  void PostWindowMessage(NativeWindow window, std::uint32_t message, std::intptr_t wparam,
                         std::intptr_t lparam) override {
    if (!Usable()) return;
    xcb_atom_t type = XCB_ATOM_NONE;
    if (posted_message_atom_) {
      type = AtomOf(*posted_message_atom_);
      posted_message_atom_.reset();
    }
    if (type == XCB_ATOM_NONE) type = AtomOf(InternAtom(/*only_if_exists=*/false));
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
    // The question that sees the message through (see the destructor) goes with it.
    if (posted_seen_through_) DiscardReply(posted_seen_through_->sequence);
    posted_seen_through_ = xcb_get_input_focus(connection_);
    xcb_flush(connection_);
  }

 private:
  static constexpr const char* kPostedMessage = "POSTED_MESSAGE";

  bool Usable() const { return display_.Usable(); }

  // The atom WM_STATE (none while no window manager ever named it) and the root's mapped
  // children, bottom to top; an unmapped top is skipped and needs no client.
  std::pair<xcb_atom_t, std::vector<Top>> MappedTops() {
    const auto atom_cookie = xcb_intern_atom(connection_, 1, 8, "WM_STATE");
    const auto root_tree = xcb_query_tree(connection_, display_.root());
    const xcb_atom_t wm_state = AtomOf(atom_cookie);
    const std::vector<xcb_window_t> top_windows = Children(root_tree);
    std::vector<xcb_get_window_attributes_cookie_t> attributes;
    attributes.reserve(top_windows.size());
    for (const xcb_window_t window : top_windows) {
      attributes.push_back(xcb_get_window_attributes(connection_, window));
    }
    std::vector<Top> tops;
    for (std::size_t i = 0; i < top_windows.size(); ++i) {
      const auto reply = Answer(attributes[i], xcb_get_window_attributes_reply);
      if (reply && reply->map_state == XCB_MAP_STATE_VIEWABLE) tops.push_back({top_windows[i]});
    }
    return {wm_state, std::move(tops)};
  }

  // Each top's client: breadth first from every top, at most kClientSearchDepth levels
  // down, all tops' windows of one depth in one batch. A top is its own client when it
  // carries WM_STATE, when no window manager ever named that atom, or when no window
  // within reach below it carries it.
  void FindClients(std::vector<Top>& tops, xcb_atom_t wm_state) {
    if (wm_state != XCB_ATOM_NONE) SearchBelow(tops, wm_state, TopsOwnStates(tops, wm_state));
    for (Top& top : tops) {
      if (top.client == 0) top.client = top.window;
    }
  }

  // The tops that carry WM_STATE are their own clients; the children of the others are
  // the search's first level. The children are asked for along with WM_STATE, as under a
  // window manager hardly a top carries it.
  std::vector<Entry> TopsOwnStates(std::vector<Top>& tops, xcb_atom_t wm_state) {
    std::vector<xcb_get_property_cookie_t> states;
    std::vector<xcb_query_tree_cookie_t> trees;
    for (const Top& top : tops) {
      states.push_back(AskProperty(top.window, wm_state, 0));
      trees.push_back(xcb_query_tree(connection_, top.window));
    }
    std::vector<Entry> level;
    for (std::size_t i = 0; i < tops.size(); ++i) {
      if (HasProperty(states[i])) {
        tops[i].client = tops[i].window;
        DiscardReply(trees[i].sequence);
        continue;
      }
      for (const xcb_window_t child : Children(trees[i])) level.push_back({i, child});
    }
    return level;
  }

  // A level lists each top's windows in the order a queue would visit them, so the first
  // with WM_STATE in a top's part of a level is the one a breadth-first search from that
  // top finds. Below the tops the client is mostly found at the first level, so a
  // level's children are asked for only for the tops still without a client.
  void SearchBelow(std::vector<Top>& tops, xcb_atom_t wm_state, std::vector<Entry> level) {
    for (int depth = 1; depth <= kClientSearchDepth && !level.empty() && Usable(); ++depth) {
      std::vector<xcb_get_property_cookie_t> states;
      states.reserve(level.size());
      for (const Entry& entry : level) states.push_back(AskProperty(entry.window, wm_state, 0));
      for (std::size_t j = 0; j < level.size(); ++j) {
        Top& top = tops[level[j].top];
        if (HasProperty(states[j]) && top.client == 0) top.client = level[j].window;
      }
      // A found top's deeper windows are of no more interest.
      std::erase_if(level, [&tops](const Entry& entry) { return tops[entry.top].client != 0; });
      if (depth == kClientSearchDepth) break;
      std::vector<xcb_query_tree_cookie_t> trees;
      trees.reserve(level.size());
      for (const Entry& entry : level) trees.push_back(xcb_query_tree(connection_, entry.window));
      std::vector<Entry> next;
      for (std::size_t j = 0; j < level.size(); ++j) {
        for (const xcb_window_t child : Children(trees[j])) next.push_back({level[j].top, child});
      }
      level = std::move(next);
    }
  }

  // WM_TRANSIENT_FOR and WM_CLASS of each top's client, asked for in one batch with the
  // atom of the message that may follow (asked for if it exists; a companion that
  // listens for it has named it), and read in the order they come, so none waits in a
  // queue.
  std::vector<ClientReplies> ReadClientReplies(const std::vector<Top>& tops) {
    struct Asked {
      xcb_get_property_cookie_t transient_for;
      xcb_get_property_cookie_t wm_class;
    };
    std::vector<Asked> asked;
    asked.reserve(tops.size());
    for (const Top& top : tops) {
      asked.push_back({AskProperty(top.client, XCB_ATOM_WM_TRANSIENT_FOR, 0),
                       AskProperty(top.client, XCB_ATOM_WM_CLASS, kClassRequestUnits)});
    }
    if (posted_message_atom_) DiscardReply(posted_message_atom_->sequence);
    posted_message_atom_ = InternAtom(/*only_if_exists=*/true);
    std::vector<ClientReplies> replies;
    replies.reserve(asked.size());
    for (const Asked& client : asked) {
      const bool transient = HasProperty(client.transient_for);
      replies.push_back({transient, Answer(client.wm_class, xcb_get_property_reply)});
    }
    return replies;
  }

  // Errors (a window that vanished between listing and asking) come back in place of
  // the reply and read as "nothing there".
  template <class Cookie, class Value>
  Reply<Value> Answer(Cookie cookie,
                      Value* (*reply_fn)(xcb_connection_t*, Cookie, xcb_generic_error_t**)) {
    return xcb::Answer(connection_, cookie, reply_fn);
  }

  // A reply (or error) that will not be read is dropped as it comes.
  void DiscardReply(unsigned int sequence) { xcb_discard_reply(connection_, sequence); }

  xcb_intern_atom_cookie_t InternAtom(bool only_if_exists) {
    return xcb_intern_atom(connection_, only_if_exists ? 1 : 0, std::strlen(kPostedMessage),
                           kPostedMessage);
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

  // The property's first UNITS 32-bit units; with 0, only whether the window has it.
  xcb_get_property_cookie_t AskProperty(xcb_window_t window, xcb_atom_t property,
                                        std::uint32_t units) {
    return xcb_get_property(connection_, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, units);
  }

  bool HasProperty(xcb_get_property_cookie_t cookie) {
    const auto reply = Answer(cookie, xcb_get_property_reply);
    return reply && reply->type != XCB_ATOM_NONE;
  }

  x11::DisplayConnection display_;
  // The display's connection, or null; for the libxcb calls.
  xcb_connection_t* const connection_ = display_.get();
  // The POSTED_MESSAGE atom asked for with the lookup's last batch, not read yet.
  std::optional<xcb_intern_atom_cookie_t> posted_message_atom_;
  // Asked right behind the last posted message; its answer means the server has handled
  // it.
  std::optional<xcb_get_input_focus_cookie_t> posted_seen_through_;
};

}  // namespace

std::unique_ptr<WindowServices> ConnectWindowServices() {
  return std::make_unique<XcbWindowServices>();
}

}  // namespace platform
