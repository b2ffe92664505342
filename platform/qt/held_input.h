#pragma once

#include <QObject>
#include <QPointer>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

class QEvent;
class QWidget;

namespace platform::ui {

// The input of one window while an exit hook of one of its fields is owed. From the
// moment a field owes its exit hook until the hook has run, the key, mouse and wheel
// events that the window system sends the window wait; once no exit is owed any more,
// they are delivered in the order they came, as if they came then: keys to the control
// that has the focus then, a press to the control under the pointer, which takes the
// focus as a click gives it. What arrives while input waits joins the queue behind it.
//
// Held input is meant for this window and typed before the hook ran: it never goes to a
// box that the hook opens (input for other windows is never held), and reaches the window
// once the box is gone; input for a window that is hidden meanwhile is dropped.
class HeldInput : public QObject {
  Q_OBJECT

 public:
  // The one of that top-level window, made on first use; it goes with the window.
  static HeldInput& Of(QWidget& window);
  ~HeldInput() override;

  // The field owes its exit hook from now on. at_release runs when the pointer's buttons
  // are all released while the exit is owed, before the release reaches any control: a
  // hook that waits for the release of the press that left the field runs then.
  void Owe(QObject* field, std::function<void()> at_release);
  // The field's exit hook has run, or the field owes it no more.
  void Paid(QObject* field);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Debt {
    QPointer<QObject> field;
    std::function<void()> at_release;
  };

  explicit HeldInput(QWidget& window);
  bool Owed();
  void Watch();
  void Unwatch();
  void RunAtRelease();
  void Deliver();

  QWidget& window_;
  std::vector<Debt> debts_;
  std::deque<std::unique_ptr<QEvent>> queue_;
  bool watching_ = false;
  bool delivering_ = false;
};

}  // namespace platform::ui
