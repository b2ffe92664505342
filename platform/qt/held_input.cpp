#include "held_input.h"

#include <QApplication>
#include <QMetaObject>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <utility>

namespace platform::ui {
namespace {

bool IsWindowInput(QEvent::Type type) {
  switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
      return true;
    default:
      return false;
  }
}

bool IsPointerRelease(const QEvent& event) {
  return event.type() == QEvent::MouseButtonRelease &&
         static_cast<const QMouseEvent&>(event).buttons() == Qt::NoButton;
}

}  // namespace

HeldInput::HeldInput(QWidget& form, std::function<bool()> close)
    : form_(form), close_(std::move(close)) {}

HeldInput::~HeldInput() = default;

void HeldInput::Attach(QWindow* window) {
  if (window == window_) return;
  if (window_) window_->removeEventFilter(this);
  window_ = window;
  if (window_) window_->installEventFilter(this);
}

void HeldInput::Owe(QObject* field, std::function<void()> at_release) {
  debts_.push_back({field, std::move(at_release)});
}

void HeldInput::Paid(QObject* field) {
  std::erase_if(debts_, [field](const Debt& debt) { return debt.field == field; });
  // From the event loop: the hook that has just run may still be on its way out.
  if (!Owed() && !queue_.empty()) DeliverLater();
}

void HeldInput::Activated() {
  if (!Owed() && !queue_.empty()) DeliverLater();
}

bool HeldInput::Take(const QEvent& event, Kind kind) {
  if (&event == passing_) return false;
  if (!Owed() && queue_.empty()) return false;
  queue_.push_back({kind, kind == Kind::kClose ? nullptr : std::unique_ptr<QEvent>(event.clone())});
  return true;
}

bool HeldInput::Owed() {
  // A field that went away owes nothing.
  std::erase_if(debts_, [](const Debt& debt) { return debt.field.isNull(); });
  return !debts_.empty();
}

void HeldInput::RunAtRelease() {
  const std::vector<Debt> debts = debts_;
  for (const Debt& debt : debts) {
    if (debt.field) debt.at_release();
  }
}

bool HeldInput::eventFilter(QObject* watched, QEvent* event) {
  // Only what the window system sends: held input delivered again is not.
  if (watched != window_ || !event->spontaneous() || !IsWindowInput(event->type())) return false;
  if (IsPointerRelease(*event)) {
    // The release a hook waits for: the hook runs before the release reaches any control.
    if (Owed()) RunAtRelease();
    // A release with nothing waiting ahead of it ends a click whose press reached its
    // control before any exit was owed: it completes that click now, after the hooks.
    if (queue_.empty()) return false;
  }
  return Take(*event, Kind::kWindowInput);
}

void HeldInput::DeliverLater() {
  QMetaObject::invokeMethod(this, &HeldInput::Deliver, Qt::QueuedConnection);
}

void HeldInput::Deliver() {
  if (delivering_) return;
  QPointer<HeldInput> self(this);
  delivering_ = true;
  while (!queue_.empty()) {
    if (window_ == nullptr || !form_.isVisible()) {
      queue_.clear();
      break;
    }
    const Held& front = queue_.front();
    const bool release = front.kind == Kind::kWindowInput && IsPointerRelease(*front.event);
    if (Owed()) {
      // A delivered press left a field: its exit waits for this release, as for the
      // window system's own, and runs before the release reaches the control.
      if (!release) break;
      RunAtRelease();
      if (!self) return;
      if (!form_.isVisible()) continue;
    } else if (!release && !form_.isActiveWindow()) {
      // Not before the form is active again (a box that a hook opened has just gone): in
      // an inactive window a focus move is only noted, no control sees it leave, and no
      // exit would be owed for it. The activation delivers it (Activated).
      break;
    }
    const Held held = std::move(queue_.front());
    queue_.pop_front();
    const bool more = DeliverOne(held);
    if (!self) return;
    if (!more) queue_.clear();
  }
  delivering_ = false;
}

bool HeldInput::DeliverOne(const Held& held) {
  QPointer<HeldInput> self(this);
  switch (held.kind) {
    case Kind::kWindowInput:
      // The window passes it on to its controls as it does the window system's input (a
      // press gives the focus to what it clicks). What it does may owe a new exit, which
      // the rest of the queue waits for.
      QCoreApplication::sendEvent(window_, held.event.get());
      break;
    case Kind::kInputMethod: {
      QWidget* focused = QApplication::focusWidget();
      if (focused == nullptr || focused->window() != &form_) focused = form_.focusWidget();
      if (focused == nullptr) break;
      passing_ = held.event.get();
      QCoreApplication::sendEvent(focused, held.event.get());
      if (self) passing_ = nullptr;
      break;
    }
    case Kind::kClose:
      return !close_();
  }
  return true;
}

}  // namespace platform::ui
