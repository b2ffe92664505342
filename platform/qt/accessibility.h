#pragma once

namespace platform::ui {

// Makes the window library's windows known to accessibility tools for what they are:
// the main form a frame, every other form a dialog, and the message box an alert, each
// with its caption as its name. Installed once with the application object.
void InstallAccessibleRoles();

}  // namespace platform::ui
