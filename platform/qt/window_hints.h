#pragma once

class QWidget;

namespace platform::ui {

// Asks the window manager, by the window's MWM hints, for a caption and a resizable frame
// without a window menu, and to allow moving, resizing and closing but not minimising or
// maximising. Qt would ask for a window menu whenever it asks for the close command.
// Nothing off X11. Creates the window's native window when it has none yet.
void AskCaptionFrameAndClose(QWidget& window);

}  // namespace platform::ui
