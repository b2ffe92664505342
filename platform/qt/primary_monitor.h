#pragma once

#include <QRect>

namespace platform::ui {

// The primary monitor's area in the desktop's pixels: what forms and boxes are centred
// on and what a box's text wraps by. On X11 the first monitor RandR lists as primary; the
// X server lists the primary first, and marks a second one as well where monitors a user
// defined (xrandr --setmonitor) lie beside an output's own and the window manager made
// that output primary (mutter reads outputs, not such monitors, and does so), and Qt 6.4
// takes that second one. Without RandR's monitors, with several X screens, and off X11:
// Qt's primary screen. Empty without any screen.
QRect PrimaryMonitor();

}  // namespace platform::ui
