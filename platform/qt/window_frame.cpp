#include "window_frame.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <array>
#include <chrono>
#include <cstdint>
#include <span>
#include <string_view>
#include <thread>

#include "xcb_reply.h"

namespace platform::ui {
namespace {

using Clock = std::chrono::steady_clock;

// How long a window manager that says it answers frame-extent requests gets to do so.
// Those that answer do so within a pass or two of their event loop, mutter's at times
// much later (docs/performance.md); fluxbox lists the request but leaves it unanswered,
// and its first window waits this long once. Beyond it the window shows with the frame
// guessed and is centred again once framed.
constexpr std::chrono::milliseconds kAnswerTime{250};

using xcb::Answer;
using xcb::Reply;

xcb_atom_t AtomOf(xcb_connection_t* c, xcb_intern_atom_cookie_t cookie) {
  const auto reply = Answer(c, cookie, xcb_intern_atom_reply);
  return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

xcb_intern_atom_cookie_t InternAtom(xcb_connection_t* c, std::string_view name) {
  return xcb_intern_atom(c, 0, static_cast<uint16_t>(name.size()), name.data());
}

// The atoms of the window manager's frame questions, asked for together.
struct FrameAtoms {
  xcb_atom_t supporting_wm_check;
  xcb_atom_t supported;
  xcb_atom_t frame_extents;
  xcb_atom_t request_frame_extents;
};

using FrameAtomCookies = std::array<xcb_intern_atom_cookie_t, 4>;

FrameAtomCookies AskFrameAtoms(xcb_connection_t* c) {
  return {InternAtom(c, "_NET_SUPPORTING_WM_CHECK"), InternAtom(c, "_NET_SUPPORTED"),
          InternAtom(c, "_NET_FRAME_EXTENTS"), InternAtom(c, "_NET_REQUEST_FRAME_EXTENTS")};
}

FrameAtoms FrameAtomsOf(xcb_connection_t* c, const FrameAtomCookies& asked) {
  return {AtomOf(c, asked[0]), AtomOf(c, asked[1]), AtomOf(c, asked[2]), AtomOf(c, asked[3])};
}

xcb_get_property_cookie_t AskProperty(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property,
                                      xcb_atom_t type, uint32_t max_values) {
  return xcb_get_property(c, 0, window, property, type, 0, max_values);
}

// The 32-bit values of a property of the given type; empty when it is not there.
Reply<xcb_get_property_reply_t> Property(xcb_connection_t* c, xcb_get_property_cookie_t cookie,
                                         xcb_atom_t type) {
  auto reply = Answer(c, cookie, xcb_get_property_reply);
  if (reply && (reply->type != type || reply->format != 32)) reply.reset();
  return reply;
}

Reply<xcb_get_property_reply_t> Property(xcb_connection_t* c, xcb_window_t window,
                                         xcb_atom_t property, xcb_atom_t type,
                                         uint32_t max_values) {
  return Property(c, AskProperty(c, window, property, type, max_values), type);
}

std::span<const uint32_t> Values(const Reply<xcb_get_property_reply_t>& reply) {
  if (!reply) return {};
  return {static_cast<const uint32_t*>(xcb_get_property_value(reply.get())),
          static_cast<size_t>(xcb_get_property_value_length(reply.get()) / 4)};
}

// A window manager runs when the root names a check window that names itself: the
// properties a window manager that has gone left behind do not count. `on_root` is the
// root's check property.
bool WindowManagerRuns(xcb_connection_t* c, const Reply<xcb_get_property_reply_t>& on_root,
                       xcb_atom_t check) {
  if (Values(on_root).size() != 1) return false;
  const xcb_window_t child = Values(on_root)[0];
  const auto on_child = Property(c, child, check, XCB_ATOM_WINDOW, 1);
  return Values(on_child).size() == 1 && Values(on_child)[0] == child;
}

std::optional<QMargins> Extents(xcb_connection_t* c, xcb_window_t window, xcb_atom_t extents) {
  const auto reply = Property(c, window, extents, XCB_ATOM_CARDINAL, 4);
  const auto values = Values(reply);
  if (values.size() != 4) return std::nullopt;
  // _NET_FRAME_EXTENTS is left, right, top, bottom.
  return QMargins(static_cast<int>(values[0]), static_cast<int>(values[2]),
                  static_cast<int>(values[1]), static_cast<int>(values[3]));
}

xcb_connection_t* Connection() {
  const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 != nullptr ? x11->connection() : nullptr;
}

}  // namespace

uint32_t FrameExtentsAtom() {
  xcb_connection_t* c = Connection();
  return c != nullptr ? AtomOf(c, InternAtom(c, "_NET_FRAME_EXTENTS")) : 0;
}

bool IsFrameExtentsChange(const void* event, const QWidget& window, uint32_t atom) {
  const auto* generic = static_cast<const xcb_generic_event_t*>(event);
  if ((generic->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return false;
  const auto* notify = static_cast<const xcb_property_notify_event_t*>(event);
  return notify->atom == atom && notify->window == static_cast<xcb_window_t>(window.winId());
}

std::optional<QMargins> SaidFrame(const QWidget& window, uint32_t atom) {
  xcb_connection_t* c = Connection();
  if (c == nullptr) return std::nullopt;
  return Extents(c, static_cast<xcb_window_t>(window.winId()), atom);
}

WindowManagerFrame AskWindowManagerFrame(QWidget& window, bool ask) {
  xcb_connection_t* c = Connection();
  if (c == nullptr) {
    // Another window system: what it says of the frame, as the window stands.
    window.winId();
    return {window.windowHandle()->frameMargins(), false, false};
  }
  const auto id = static_cast<xcb_window_t>(window.winId());

  // The root and the atoms; then the root's two properties; then the check window's.
  const auto tree_cookie = xcb_query_tree(c, id);
  const FrameAtomCookies atom_cookies = AskFrameAtoms(c);
  const auto tree = Answer(c, tree_cookie, xcb_query_tree_reply);
  const FrameAtoms atoms = FrameAtomsOf(c, atom_cookies);
  if (!tree) return {};
  const xcb_window_t root = tree->root;
  const auto check_cookie = AskProperty(c, root, atoms.supporting_wm_check, XCB_ATOM_WINDOW, 1);
  const auto supported_cookie = AskProperty(c, root, atoms.supported, XCB_ATOM_ATOM, 4096);
  const auto check = Property(c, check_cookie, XCB_ATOM_WINDOW);
  const auto supported = Property(c, supported_cookie, XCB_ATOM_ATOM);
  if (!WindowManagerRuns(c, check, atoms.supporting_wm_check)) return {std::nullopt, false, true};

  const xcb_atom_t extents = atoms.frame_extents;
  const xcb_atom_t request = atoms.request_frame_extents;
  bool says_extents = false;
  bool answers_requests = false;
  for (const uint32_t atom : Values(supported)) {
    says_extents = says_extents || atom == extents;
    answers_requests = answers_requests || atom == request;
  }
  if (!says_extents) return {};
  if (window.isVisible()) return {Extents(c, id, extents), true};
  if (!answers_requests || !ask) return {std::nullopt, true};

  // What an earlier showing left is dropped, so that what is read next is the answer.
  xcb_delete_property(c, id, extents);
  xcb_client_message_event_t event{};
  event.response_type = XCB_CLIENT_MESSAGE;
  event.format = 32;
  event.window = id;
  event.type = request;
  xcb_send_event(c, 0, root,
                 XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&event));
  const auto deadline = Clock::now() + kAnswerTime;
  for (;;) {
    if (auto frame = Extents(c, id, extents)) return {frame, false};
    if (Clock::now() >= deadline) return {std::nullopt, true};
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace platform::ui
