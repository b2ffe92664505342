#pragma once

#include <QLineEdit>
#include <QPointer>
#include <QValidator>
#include <functional>
#include <string>

#include "platform/ui/typed_text.h"

namespace platform::ui {

class HeldInput;

// The field's own check of every text that enters it, typed, committed by an input
// method or pasted: letters are upper-cased, and a text holding a character that code
// page 936 cannot store is refused, so the field never holds what the program could
// only write as "?".
class FieldValidator : public QValidator {
  Q_OBJECT

 public:
  explicit FieldValidator(QObject* parent = nullptr) : QValidator(parent) {}
  State validate(QString& input, int& pos) const override;
};

// The window library's single-line edit: upper-case conversion, no length limit, a
// key-press hook that sees each typed character before the field (Enter included, Tab
// never) and an exit hook for the focus moving to another control of the same window.
class LineEdit : public QLineEdit {
  Q_OBJECT

 public:
  explicit LineEdit(QWidget* parent = nullptr);
  ~LineEdit() override;

  // Runs for each character typed or committed by an input method, one code page 936
  // byte at a time. Enter (13) reaches it as a key of its own and is never inserted.
  // Text pasted or dropped does not pass through it. A key held with Alt (not AltGr, and
  // not Ctrl+Alt) is a system key: it reaches no hook and types nothing, hook or none;
  // Ctrl keys bring their control characters (Ctrl+V 0x16).
  void SetKeyPressHook(KeyPressHook hook) { key_press_ = std::move(hook); }

  // Runs after the focus has moved from this field to another control of its window, by
  // Tab, a click or a focus change made by a handler; not when the window loses
  // activation, a message box opens or the window closes. It runs from the event loop,
  // once the focus change and the event that caused it are over. When a mouse press
  // moved the focus, it runs once the pointer's buttons are all released, before that
  // release reaches any control: the click on the control that took the focus completes
  // after the hook, unless the hook opened a modal box (a message, an error); then that
  // click is dropped, and a button that took the focus lets go as the box opens.
  // In a form, the form's input that arrives while the hook is owed (keys typed ahead, a
  // click, input-method commits, the close request) waits until it has run and then goes
  // where the focus is, or the pointer (Form::Held).
  void SetExitHook(std::function<void()> hook) { exit_ = std::move(hook); }

  // The field's text in code page 936. The validator has made sure it converts.
  std::string TextCp936() const;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  enum class ExitState { kNone, kPending, kRunning };

  void OnFocusChanged(QWidget* old, QWidget* now);
  void RunExitUnlessPointerHeld();
  void RunExit();

  KeyPressHook key_press_;
  std::function<void()> exit_;
  // The exit that the last focus move away from this field owes, and the control that
  // took the focus: while the exit is pending or running, the window's input waits in
  // held_, and the field watches its window for being blocked.
  ExitState exit_state_ = ExitState::kNone;
  bool exit_again_ = false;
  QPointer<QWidget> exit_to_;
  QPointer<HeldInput> held_;
};

}  // namespace platform::ui
