#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace platform::ui {

// The classic Windows dialog frame, 3 px at each side and a 19 px caption: what a box's
// frame is taken to be until one has shown.
inline constexpr QMargins kClassicDialogFrame{3, 3 + 19, 3, 3};

// The top-left corner of an outer frame of the given size centred on the screen area.
QPoint CentredFrameOrigin(const QRect& screen, const QSize& outer);

// Puts a top-level window's outer frame (the window manager's, or the window itself
// where there is none) with its top-left corner at origin: before the window is first
// shown, while it is hidden, and while it shows.
void PlaceFrame(QWidget& window, const QPoint& origin);

// Keeps a box that is about to show, its size settled, centred on the screen by its outer
// frame: before it shows by frame, the frame an earlier box had; once shown by its own
// frame (none without a window manager: the box itself is centred), which frame then
// holds for the next box.
void CentreBoxOnScreen(QWidget& box, QMargins& frame);

}  // namespace platform::ui
