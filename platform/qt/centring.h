#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace platform::ui {

// The top-left corner of an outer frame of the given size centred on the monitor's area.
// A frame larger than the monitor starts at its left or top edge, so that its caption is
// on that monitor and not on a neighbour or off every one.
QPoint CentredFrameOrigin(const QRect& monitor, const QSize& outer);

// Centres top-level windows on the primary monitor by their outer frames, the window
// manager's.
// The frame is asked for before a window shows (_NET_REQUEST_FRAME_EXTENTS), so that it
// shows where it stays. A window manager that does not answer that says the frame once it
// has framed the window (_NET_FRAME_EXTENTS): the first window of its kind is then
// centred by a guess and once more by that frame, and every later one by that frame
// beforehand. The guess is the classic Windows frame, for a window manager that gives no
// frame extents at all. Without a window manager a window is its own outer frame.
class WindowCentring {
 public:
  // Forms: a resizable frame, 4 px at each side, and a 19 px caption. Boxes: a dialog
  // frame, 3 px, and a 19 px caption.
  enum class Kind { kForm, kBox };

  // Places a window that is about to show, its size settled.
  void Centre(QWidget& window, Kind kind);

 private:
  struct Known {
    QMargins frame;
    bool told = false;  // by the window manager, for a window of this kind
  };
  Known form_{{4, 4 + 19, 4, 4}};
  Known box_{{3, 3 + 19, 3, 3}};
  // The window manager left a request for the frame unanswered: no more are made.
  bool unanswered_ = false;
};

}  // namespace platform::ui
