#include "platform/ui/form.h"

#include <QCloseEvent>
#include <QEventLoop>

#include "centring.h"
#include "held_input.h"
#include "platform/ui/application.h"
#include "platform/ui/controls.h"
#include "window_hints.h"

namespace platform::ui {

// Caption, resizable frame and the close command, nothing else: window managers that take
// a window's actions from its MWM hints allow close, move and resize, and show no window
// menu and no minimise or maximise button; a close request then reaches the form on every
// window manager (one that can allow it only with a close button shows that button).
Form::Form(Application& app)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint),
      app_(app),
      held_(std::make_unique<HeldInput>(*this, [this] {
        app_.Guard([this] { Close(); });
        return showing_ends_ || !isVisible();
      })) {
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, ButtonFaceColor());
  setPalette(palette);
  setAutoFillBackground(true);
  setFont(MakeFont("MS Sans Serif", 11));
}

Form::~Form() = default;

void Form::SetOuterSize(int width, int height) {
  resize(width - 2 * kFrameWidth, height - kCaptionHeight - 2 * kFrameWidth);
}

void Form::CenterOnScreen() { app_.Centring().Centre(*this, WindowCentring::Kind::kForm); }

std::function<void()> Form::Handler(std::function<void()> handler) {
  return [this, handler = std::move(handler)] { app_.Guard(handler); };
}

void Form::setVisible(bool visible) {
  const bool showing = visible && !isVisible();
  if (showing) AskCaptionFrameAndClose(*this);
  if (showing && screen_centered_) CenterOnScreen();
  QWidget::setVisible(visible);
  // The window exists once shown; the held input watches what the window system sends it.
  if (visible) held_->Attach(windowHandle());
  // Without a window manager nothing would activate the main form; ask for it.
  if (showing && (app_.MainForm() == this || ShowingModally())) {
    raise();
    activateWindow();
  }
}

bool Form::event(QEvent* event) {
  if (event->type() == QEvent::WindowActivate) held_->Activated();
  // An activation that arrives after the form has closed again does not count.
  if (event->type() == QEvent::WindowActivate && !activated_ && isVisible()) {
    activated_ = true;
    const bool handled = QWidget::event(event);
    app_.Guard([this] { FormActivate(); });
    return handled;
  }
  return QWidget::event(event);
}

void Form::closeEvent(QCloseEvent* event) {
  // The form hides itself when its closing is done; Qt must not close it meanwhile.
  event->ignore();
  // The window system's request waits behind the input that came before it, and for the
  // exit hook that input owes.
  if (event->spontaneous() && held_->Take(*event, HeldInput::Kind::kClose)) return;
  app_.Guard([this] { Close(); });
}

void Form::Close() {
  if (modal_loop_ != nullptr) {
    modal_loop_->exit();
    showing_ends_ = true;
    return;
  }
  // An error in FormClose abandons the closing, and the handler that asked for it.
  FormClose();
  hide();
  if (app_.MainForm() == this) app_.MainFormClosed();
}

void Form::ShowModal() {
  if (modal_loop_ != nullptr) return;
  QEventLoop loop;
  setWindowModality(Qt::ApplicationModal);
  modal_loop_ = &loop;
  show();
  // Ends on Close(), or when the application's loops are told to end.
  loop.exec(QEventLoop::DialogExec);
  modal_loop_ = nullptr;
  showing_ends_ = false;
  EndShowing();
}

void Form::EndShowing() {
  app_.Guard([this] { FormClose(); });
  hide();
  setWindowModality(Qt::NonModal);
}

}  // namespace platform::ui
