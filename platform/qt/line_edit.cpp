#include "platform/ui/line_edit.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMetaObject>
#include <QPointer>
#include <limits>
#include <optional>

#include "platform/cp936.h"

namespace platform::ui {
namespace {

const QString kEnter = QStringLiteral("\r");

// Whether a key press types a character, as the key-press hook sees them: printable
// characters and the control characters of Backspace, Enter, Esc and Ctrl+letter. Delete
// and keys pressed with Alt edit or command, they type nothing.
bool TypesCharacter(const QKeyEvent& event) {
  if (event.text().isEmpty() || event.key() == Qt::Key_Delete) return false;
  const Qt::KeyboardModifiers mods = event.modifiers();
  return !(mods & Qt::AltModifier) || (mods & Qt::ControlModifier);
}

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

std::string LineEdit::TextCp936() const {
  std::optional<std::string> bytes = Utf8ToCp936(text().toUtf8().toStdString());
  return bytes ? *bytes : std::string();
}

void LineEdit::keyPressEvent(QKeyEvent* event) {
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
  // Deferred: a modal box opened inside a focus change made by a mouse press would leave
  // the pressed button down. By the time this runs the field may have been hidden with
  // its window, in which case the focus did not move within a showing window any more.
  QMetaObject::invokeMethod(
      this,
      [this] {
        if (exit_ && window()->isVisible()) exit_();
      },
      Qt::QueuedConnection);
}

}  // namespace platform::ui
