#pragma once

// In-process fixtures for the login dialog on Qt's offscreen platform: the one
// application object of the test process, a watcher that reads and dismisses every box
// the program opens, and typing helpers.

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "test_support/modal_poller.h"

class QWidget;

namespace platform::ui {
class Application;
}

namespace dialog_test {

// The application object made by the test main.
platform::ui::Application& App();

// A box the program showed: "message" (the program's message box) or "error" (the
// error box), with its caption and text (UTF-8).
struct Box {
  std::string kind;
  std::string title;
  std::string text;
};

// While alive, dismisses each box as soon as it is the active modal window, after
// noting it, and then activates the window that was active before it, as a window
// manager does (the offscreen platform does not).
class BoxWatcher : public QObject {
 public:
  BoxWatcher();
  const std::vector<Box>& boxes() const { return boxes_; }
  std::vector<std::string> texts() const;
  // Runs while each box is showing, before it is dismissed: to look at the windows
  // behind it.
  void OnBox(std::function<void()> probe) { probe_ = std::move(probe); }

 private:
  void Note(QWidget& modal);
  test_support::ModalPoller modals_;
  std::function<void()> probe_;
  QPointer<QWidget> last_active_;
  std::vector<Box> boxes_;
};

// A code page 936 text as the UTF-8 a box shows.
std::string Utf8(const std::string& cp936);

// Types text into the focused widget as real key events (letters, digits, blanks).
void Type(QWidget* widget, const QString& text);
void PressEnter(QWidget* widget);
void PressTab(QWidget* widget);
// Lets queued work (exit hooks) run.
void Settle();

// A left click on a control, through the window it sits in as a click from the window
// system. A quick click's press and release reach the program together, before queued
// work runs (xdotool's clicks, a fast hand); a held one lets the event loop run between
// them.
enum class Click { kQuick, kHeld };
void ClickOn(QWidget* control, Click how);
const char* ClickName(Click how);
inline void PrintTo(Click how, std::ostream* os) { *os << ClickName(how) << " click"; }

// One piece of input from the window system: a key pressed and released, with the text it
// types; a left click on a control; an input method's commit of a text to whatever has the
// focus then, as an input context sends it; or the close request (Alt+F4).
struct Input {
  enum class Kind { kKey, kClick, kCommit, kClose };
  Kind kind = Kind::kKey;
  Qt::Key key = Qt::Key_unknown;
  QString text;
  QWidget* clicked = nullptr;
};
inline Input KeyInput(Qt::Key key, QString text) {
  return {Input::Kind::kKey, key, std::move(text), nullptr};
}
inline Input ClickInput(QWidget* control) {
  return {Input::Kind::kClick, Qt::Key_unknown, QString(), control};
}
inline Input CommitInput(QString text) {
  return {Input::Kind::kCommit, Qt::Key_unknown, std::move(text), nullptr};
}
inline Input CloseInput() { return {Input::Kind::kClose, Qt::Key_unknown, QString(), nullptr}; }

// Sends the inputs to the window as the window system sends them, one after another
// without the event loop running in between: as input that reaches a busy program, all
// at once.
void SendTogether(QWidget& window, const std::vector<Input>& inputs);

}  // namespace dialog_test
