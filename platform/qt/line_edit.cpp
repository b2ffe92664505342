#include "platform/ui/line_edit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMetaObject>
#include <QPointer>
#include <limits>
#include <optional>
#include <utility>

#include "held_input.h"
#include "platform/cp936.h"
#include "platform/ui/form.h"
#include "platform/ui/system_keys.h"

namespace platform::ui {
namespace {

const QString kEnter = QStringLiteral("\r");

}  // namespace

QValidator::State FieldValidator::validate(QString& input, int& /*pos*/) const {
  input = UpperCaseLetters(input);
  return Cp936Holds(input) ? Acceptable : Invalid;
}

LineEdit::LineEdit(QWidget* parent) : QLineEdit(parent) {
  setMaxLength(std::numeric_limits<int>::max());
  setValidator(new FieldValidator(this));
  connect(qApp, &QApplication::focusChanged, this, &LineEdit::OnFocusChanged);
}

LineEdit::~LineEdit() {
  if (held_) held_->Paid(this);
}

std::string LineEdit::TextCp936() const {
  std::optional<std::string> bytes = Utf8ToCp936(text().toUtf8().toStdString());
  return bytes ? *bytes : std::string();
}

void LineEdit::keyPressEvent(QKeyEvent* event) {
  if (IsSystemKey(*event) && TypesCharacter(*event)) {
    // Neither the hook nor the field sees its character; the window's own handling of
    // system keys is the window manager's (Alt+F4 never reaches the field).
    event->ignore();
    return;
  }
  if (!key_press_ || !TypesCharacter(*event)) {
    QLineEdit::keyPressEvent(event);
    return;
  }
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  const QString typed = enter ? kEnter : event->text();
  QPointer<LineEdit> self(this);
  const QString kept = FilterTypedText(typed, key_press_);
  // The hook may have shown a message box or moved the focus; the event is over either
  // way for a discarded character or Enter, which a single-line edit does not insert.
  if (!self || kept.isEmpty() || kept.contains(kEnter)) {
    event->accept();
    return;
  }
  if (kept == typed) {
    QLineEdit::keyPressEvent(event);
    return;
  }
  QKeyEvent replaced(QEvent::KeyPress, 0, event->modifiers() & ~Qt::ControlModifier, kept);
  QLineEdit::keyPressEvent(&replaced);
  event->setAccepted(replaced.isAccepted());
}

void LineEdit::inputMethodEvent(QInputMethodEvent* event) {
  // A commit or composition that comes while its form's input waits joins it, and reaches
  // the field that has the focus once the owed exit has run.
  if (auto* form = qobject_cast<Form*>(window());
      form != nullptr && form->Held().Take(*event, HeldInput::Kind::kInputMethod)) {
    event->accept();
    return;
  }
  if (!key_press_ || event->commitString().isEmpty()) {
    QLineEdit::inputMethodEvent(event);
    return;
  }
  QPointer<LineEdit> self(this);
  QString kept = FilterTypedText(event->commitString(), key_press_);
  if (!self) return;
  kept.remove(kEnter);
  if (kept == event->commitString()) {
    QLineEdit::inputMethodEvent(event);
    return;
  }
  QInputMethodEvent filtered(event->preeditString(), event->attributes());
  filtered.setCommitString(kept, event->replacementStart(), event->replacementLength());
  QLineEdit::inputMethodEvent(&filtered);
}

void LineEdit::OnFocusChanged(QWidget* old, QWidget* now) {
  if (old != this || now == nullptr || now == this || !exit_) return;
  if (now->window() != window()) return;
  exit_to_ = now;
  if (exit_state_ == ExitState::kPending) return;
  if (exit_state_ == ExitState::kRunning) {
    // Left again from inside its own hook: that move owes an exit of its own.
    exit_again_ = true;
    return;
  }
  exit_state_ = ExitState::kPending;
  // Input for the form that comes from now on waits until the hook has run.
  if (auto* form = qobject_cast<Form*>(window())) {
    held_ = &form->Held();
    held_->Owe(this, [this] {
      if (exit_state_ == ExitState::kPending) RunExit();
    });
  }
  window()->installEventFilter(this);
  // Deferred: a modal box opened inside the focus change of a mouse press would leave the
  // pressed button down.
  QMetaObject::invokeMethod(this, &LineEdit::RunExitUnlessPointerHeld, Qt::QueuedConnection);
}

void LineEdit::RunExitUnlessPointerHeld() {
  if (exit_state_ != ExitState::kPending) return;
  // A press that is still held waits for its release (HeldInput runs the hook then, before
  // the release reaches any control): a box opened now would block the window before the
  // release reaches the control being clicked, and that control would stay pressed. The
  // queued run may also come after the release: X hands a quick click's press and release
  // over together, and Qt delivers both before queued work.
  // Outside a form nothing holds the input, and nothing would run the hook at the release.
  if (held_ && QGuiApplication::mouseButtons() != Qt::NoButton) return;
  RunExit();
}

bool LineEdit::eventFilter(QObject* watched, QEvent* event) {
  // The hook opened a box: the click that took the focus ends here. The button lets go at
  // once, not only when the box takes the focus, so that it is never painted pressed
  // behind the box, and the release that follows clicks nothing.
  if (event->type() == QEvent::WindowBlocked && exit_state_ == ExitState::kRunning &&
      watched == window()) {
    if (auto* button = qobject_cast<QAbstractButton*>(exit_to_.data());
        button != nullptr && button->isDown()) {
      button->setDown(false);
    }
  }
  return false;
}

void LineEdit::RunExit() {
  exit_state_ = ExitState::kRunning;
  // By now the field may have been hidden with its window, in which case the focus did
  // not move within a showing window any more.
  if (exit_ && window()->isVisible()) {
    QPointer<LineEdit> self(this);
    exit_();
    if (!self) return;
  }
  if (exit_again_) {
    exit_again_ = false;
    exit_state_ = ExitState::kPending;
    QMetaObject::invokeMethod(this, &LineEdit::RunExitUnlessPointerHeld, Qt::QueuedConnection);
    return;
  }
  exit_state_ = ExitState::kNone;
  exit_to_ = nullptr;
  window()->removeEventFilter(this);
  // Last: the input that waited may now be delivered, and may leave this field again.
  if (QPointer<HeldInput> held = std::exchange(held_, nullptr)) held->Paid(this);
}

}  // namespace platform::ui
