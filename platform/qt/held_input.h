#pragma once

#include <QObject>
#include <QPointer>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

class QEvent;
class QWidget;
class QWindow;

namespace platform::ui {

// The input of one form while an exit hook of one of its fields is owed. From the moment
// a field owes its exit hook until the hook has run, everything the window system sends
// the form waits, in the order it came: keys, mouse and wheel events for its window,
// input-method commits and compositions for its fields, and the close request. Once no
// exit is owed any more it is delivered as if it came then: keys to the control that has
// the focus then, a press to the control under the pointer, which takes the focus as a
// click gives it, a commit to the focused field, and the close request closes the form.
// What arrives while input waits joins the queue behind it; what a delivered event makes
// owed (a press that leaves a field) holds the rest of the queue again.
//
// Held input is meant for this form and was sent before the hook ran: it never goes to a
// box that the hook opens (input for other windows is never held), and reaches the form
// once the box is gone and the form is active again; input for a form that is hidden
// meanwhile, by a delivered close request among others, is dropped.
class HeldInput : public QObject {
  Q_OBJECT

 public:
  // What a held event is: input for the form's window, an input method's event for the
  // focused field, or the window system's close request.
  enum class Kind { kWindowInput, kInputMethod, kClose };

  // close runs a close request when it is delivered and returns whether the form is
  // going: the input held behind the request is then dropped.
  HeldInput(QWidget& form, std::function<bool()> close);
  ~HeldInput() override;

  // Watches the form's window for the window system's input; the form calls it once its
  // window exists, again whenever it may have been made anew.
  void Attach(QWindow* window);

  // The field owes its exit hook from now on. at_release runs when the pointer's buttons
  // are all released while the exit is owed, before the release reaches any control: a
  // hook that waits for the release of the press that left the field runs then.
  void Owe(QObject* field, std::function<void()> at_release);
  // The field's exit hook has run, or the field owes it no more.
  void Paid(QObject* field);

  // Holds a copy of the event, which came from the window system or an input method, when
  // input waits: an exit is owed or held input is still to be delivered. Returns whether
  // it did; the caller then drops the event. The event being delivered is never held again.
  bool Take(const QEvent& event, Kind kind);

  // The form has become active: held input that waited for it goes on.
  void Activated();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Debt {
    QPointer<QObject> field;
    std::function<void()> at_release;
  };
  struct Held {
    Kind kind;
    std::unique_ptr<QEvent> event;  // none for a close request
  };

  bool Owed();
  void RunAtRelease();
  void DeliverLater();
  void Deliver();
  // Returns false when the form is going and nothing more is to be delivered.
  bool DeliverOne(const Held& held);

  QWidget& form_;
  std::function<bool()> close_;
  QPointer<QWindow> window_;
  std::vector<Debt> debts_;
  std::deque<Held> queue_;
  const QEvent* passing_ = nullptr;  // the held event being delivered
  bool delivering_ = false;
};

}  // namespace platform::ui
