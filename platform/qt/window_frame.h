#pragma once

#include <QMargins>
#include <cstdint>
#include <optional>

class QWidget;

namespace platform::ui {

// The frame the running window manager puts around a top-level window (left, top, right,
// bottom), as it announces it in _NET_FRAME_EXTENTS.
struct WindowManagerFrame {
  // For a window that is not shown the window manager is asked for it beforehand
  // (_NET_REQUEST_FRAME_EXTENTS), when `ask` and the window manager takes such requests,
  // and the answer awaited for a bounded time. Nothing when no window manager runs, it
  // gives no frame extents, or it was not asked or has not answered in time. Off X11,
  // what the window system says of the window's frame.
  std::optional<QMargins> frame;
  // No frame yet, but the window manager will say it once it has framed the window.
  bool once_framed = false;
  // No window manager runs: the window shows unframed.
  bool unframed = false;
};

// Creates the window's native window when it has none yet.
WindowManagerFrame AskWindowManagerFrame(QWidget& window, bool ask);

// The atom _NET_FRAME_EXTENTS on the application's X connection; 0 off X11.
uint32_t FrameExtentsAtom();

// Whether an event read from the application's X connection (xcb_generic_event_t) says
// that the window's _NET_FRAME_EXTENTS changed.
bool IsFrameExtentsChange(const void* event, const QWidget& window, uint32_t atom);

// The window's _NET_FRAME_EXTENTS (its atom given) as it stands; nothing while it has none.
std::optional<QMargins> SaidFrame(const QWidget& window, uint32_t atom);

}  // namespace platform::ui
