#pragma once

#include <QDialog>
#include <string>

namespace platform::ui {

class Application;

// The window of the message box: a modal dialog frame with a caption and a close button,
// no minimise or maximise (window managers that take the actions from the MWM hints drop
// the close command when close is left out), which accessibility tools see as an alert
// (InstallAccessibleRoles).
class MessageBox : public QDialog {
  Q_OBJECT

 public:
  MessageBox();
};

// The program's message box: a modal dialog frame centred on the screen, the
// application title as caption, the code page 936 text in the system's message font,
// word-wrapped at half the screen's width, no icon, and one button "OK" that is both
// default and cancel (Enter and Esc dismiss it). Returns when it is dismissed.
void ShowMessage(Application& app, const std::string& cp936_text);

}  // namespace platform::ui
