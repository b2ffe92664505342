#pragma once

#include <QWidget>
#include <functional>
#include <memory>

class QEventLoop;

namespace platform::ui {

class Application;
class HeldInput;

// A form of the window library: a top-level window with a caption and a resizable frame,
// no system menu and no minimise or maximise button, which a close request from the window
// system closes; its event handlers run in the application's guard.
// Derived forms build their controls in their constructor and override the hooks.
class Form : public QWidget {
  Q_OBJECT

 public:
  // Outer sizes include a classic frame: 4 px at each side and a 19 px caption.
  static constexpr int kFrameWidth = 4;
  static constexpr int kCaptionHeight = 19;

  explicit Form(Application& app);
  ~Form() override;

  Application& App() const { return app_; }

  // Sizes the client area as the given outer size less the classic frame.
  void SetOuterSize(int width, int height);
  // Centres the window's outer frame (the window manager's; the classic frame where it
  // gives none) on the screen whenever it is shown.
  void SetScreenCentered(bool centered) { screen_centered_ = centered; }
  void CenterOnScreen();

  // Closes the form. Shown modally: only marks the showing to end; FormClose runs when it
  // ends, after the calling handler. Otherwise FormClose runs now and the form hides; the
  // main form's closing ends the event loop after the current handler returns. A close
  // request from the window system (Alt+F4, WM_DELETE_WINDOW) does the same, once the
  // input that came before it has been handled (Held).
  void Close();

  // Shows the form modally and returns when its showing ends (after FormClose has run).
  void ShowModal();
  bool ShowingModally() const { return modal_loop_ != nullptr; }

  // Wraps an event handler so that it runs in the application's guard; for connecting
  // control signals: connect(button, &QPushButton::clicked, this, Handler([this] {...})).
  std::function<void()> Handler(std::function<void()> handler);

  // The form's input while an exit hook of one of its fields is owed: keys, mouse,
  // wheel, input-method events and the close request wait for the hook, in the order they
  // came (held_input.h, for the window library's fields).
  HeldInput& Held() { return *held_; }

 protected:
  // Runs once, while Application::CreateForm creates the form, before it is shown.
  virtual void FormCreate() {}
  // Runs once per run, when the form first becomes active.
  virtual void FormActivate() {}
  // Runs whenever the form closes, whatever closed it.
  virtual void FormClose() {}

  void setVisible(bool visible) override;
  bool event(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  friend class Application;
  void EndShowing();

  Application& app_;
  std::unique_ptr<HeldInput> held_;
  bool screen_centered_ = false;
  bool activated_ = false;
  QEventLoop* modal_loop_ = nullptr;
  bool showing_ends_ = false;  // Close() has marked the modal showing to end
};

}  // namespace platform::ui
