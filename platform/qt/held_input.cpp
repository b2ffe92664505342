#include "held_input.h"

#include <QApplication>
#include <QMetaObject>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace platform::ui {
namespace {

bool IsInput(QEvent::Type type) {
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

HeldInput& HeldInput::Of(QWidget& window) {
  for (QObject* child : window.children()) {
    if (auto* held = dynamic_cast<HeldInput*>(child)) return *held;
  }
  return *new HeldInput(window);
}

HeldInput::HeldInput(QWidget& window) : QObject(&window), window_(window) {}

HeldInput::~HeldInput() { Unwatch(); }

void HeldInput::Owe(QObject* field, std::function<void()> at_release) {
  debts_.push_back({field, std::move(at_release)});
  Watch();
}

void HeldInput::Paid(QObject* field) {
  std::erase_if(debts_, [field](const Debt& debt) { return debt.field == field; });
  if (Owed()) return;
  if (queue_.empty()) {
    Unwatch();
    return;
  }
  // From the event loop: the hook that has just run may still be on its way out.
  QMetaObject::invokeMethod(this, &HeldInput::Deliver, Qt::QueuedConnection);
}

bool HeldInput::Owed() {
  // A field that went away owes nothing.
  std::erase_if(debts_, [](const Debt& debt) { return debt.field.isNull(); });
  return !debts_.empty();
}

void HeldInput::Watch() {
  if (watching_) return;
  watching_ = true;
  qApp->installEventFilter(this);
}

void HeldInput::Unwatch() {
  if (!watching_) return;
  watching_ = false;
  qApp->removeEventFilter(this);
}

void HeldInput::RunAtRelease() {
  const std::vector<Debt> debts = debts_;
  for (const Debt& debt : debts) {
    if (debt.field) debt.at_release();
  }
}

bool HeldInput::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::WindowActivate && watched == &window_ && !queue_.empty()) {
    QMetaObject::invokeMethod(this, &HeldInput::Deliver, Qt::QueuedConnection);
    return false;
  }
  // Only what the window system sends: held input delivered again is not, nor is what Qt
  // passes on from the window to its controls.
  if (!event->spontaneous() || !IsInput(event->type())) return false;
  // Whichever window the release goes to: the press may have been taken elsewhere
  // meanwhile, and a hook that waits for the release would otherwise wait for good.
  if (IsPointerRelease(*event) && Owed()) RunAtRelease();
  QWindow* handle = window_.windowHandle();
  if (handle == nullptr || watched != handle) return false;
  // A release with nothing waiting ahead of it ends a click whose press reached its
  // control before any exit was owed: it completes that click now, after the hooks.
  if (IsPointerRelease(*event) && queue_.empty()) return false;
  if (!Owed() && queue_.empty()) return false;
  queue_.push_back(std::unique_ptr<QEvent>(event->clone()));
  return true;
}

void HeldInput::Deliver() {
  if (delivering_) return;
  QPointer<HeldInput> self(this);
  delivering_ = true;
  while (!queue_.empty()) {
    QWindow* handle = window_.windowHandle();
    if (handle == nullptr || !window_.isVisible()) {
      queue_.clear();
      break;
    }
    const bool release = IsPointerRelease(*queue_.front());
    if (Owed()) {
      // A delivered press left a field: its exit waits for this release, as for the
      // window system's own, and runs before the release reaches the control.
      if (!release) break;
      RunAtRelease();
      if (!self) return;
      if (!window_.isVisible()) continue;
    } else if (!release && !window_.isActiveWindow()) {
      // Not before the window is active again (a box that a hook opened has just gone):
      // in an inactive window a focus move is only noted, no control sees it leave, and
      // no exit would be owed for it. The activation delivers it (eventFilter).
      break;
    }
    const std::unique_ptr<QEvent> event = std::move(queue_.front());
    queue_.pop_front();
    // The window passes it on to its controls as it does the window system's input (a
    // press gives the focus to what it clicks). What it does may owe a new exit, which the
    // rest of the queue waits for.
    QCoreApplication::sendEvent(handle, event.get());
    if (!self) return;
  }
  delivering_ = false;
  if (queue_.empty() && !Owed()) Unwatch();
}

}  // namespace platform::ui
