/*
 * Keeps a widget from handling key presses that carry Alt without Ctrl and would type a character.
 * An event filter, installed on the widget and owned by it, applies both tests to each press.
 */
#include "platform/ui/system_keys.h"

#include <QEvent>
#include <QKeyEvent>
#include <QObject>
#include <QWidget>

namespace platform::ui {
namespace {

// Owned by the control it watches.
class SystemKeyFilter : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* /*watched*/, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    const auto& key = static_cast<const QKeyEvent&>(*event);
    return IsSystemKey(key) && TypesCharacter(key);
  }
};

}  // namespace

bool IsSystemKey(const QKeyEvent& event) {
  const Qt::KeyboardModifiers mods = event.modifiers();
  // Alt+Q counts, Ctrl+Alt+Q does not.
  return (mods & Qt::AltModifier) && !(mods & Qt::ControlModifier);
}

bool TypesCharacter(const QKeyEvent& event) {
  // Delete is ruled out by key because Qt can give it text, the 0x7F control character.
  return !event.text().isEmpty() && event.key() != Qt::Key_Delete;
}

void RefuseSystemKeys(QWidget& edit) { edit.installEventFilter(new SystemKeyFilter(&edit)); }

}  // namespace platform::ui

#include "system_keys.moc"
