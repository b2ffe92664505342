/*
 * Drives the dialogs under test and clears the boxes they open. BoxWatcher polls for the active
 * modal window, records its caption and text, accepts it and reactivates the window last focused
 * outside a dialog. The typing and clicking helpers go through QTest, while SendTogether feeds
 * events to the native window in one go, so queued work cannot run between them.
 */
#include "test_support/dialog_fixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QInputMethodEvent>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include "platform/cp936.h"

namespace dialog_test {

BoxWatcher::BoxWatcher() {
  modals_.Watch([this](QWidget& modal) { Note(modal); });
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
    // Dialogs are left out so that a box taking the focus does not replace the window to return
    // to. A null widget means that nothing has the focus, and the last window is then kept.
    if (now != nullptr && qobject_cast<QDialog*>(now->window()) == nullptr) {
      last_active_ = now->window();
    }
  });
}

std::vector<std::string> BoxWatcher::texts() const {
  std::vector<std::string> out;
  for (const Box& box : boxes_) out.push_back(box.text);
  return out;
}

void BoxWatcher::Note(QWidget& modal) {
  auto* dialog = qobject_cast<QDialog*>(&modal);
  // A modal window that is not a QDialog stays open and unrecorded.
  if (dialog == nullptr) return;
  Box box;
  box.title = dialog->windowTitle().toStdString();
  // QMessageBox is itself a QDialog, so it has to be told apart here. Any other dialog counts as a
  // message, with the text of the first label found, or an empty text if it has none.
  if (auto* error_box = qobject_cast<QMessageBox*>(dialog)) {
    box.kind = "error";
    box.text = error_box->text().toStdString();
  } else {
    box.kind = "message";
    if (auto* label = dialog->findChild<QLabel*>()) box.text = label->text().toStdString();
  }
  // Recorded before the probe runs, so the probe already finds this box last in boxes().
  boxes_.push_back(box);
  if (probe_) probe_();
  dialog->accept();
  // The QPointer turns null if that window has been destroyed meanwhile.
  if (last_active_) last_active_->activateWindow();
}

std::string Utf8(const std::string& cp936) {
  const auto utf8 = platform::Cp936ToUtf8(cp936);
  return utf8 ? *utf8 : "<not code page 936>";
}

void Type(QWidget* widget, const QString& text) { QTest::keyClicks(widget, text); }

void PressEnter(QWidget* widget) { QTest::keyClick(widget, Qt::Key_Return); }

void PressTab(QWidget* widget) { QTest::keyClick(widget, Qt::Key_Tab); }

void Settle() {
  // Several passes, because a handler run in one pass may queue work for the next.
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

void ClickOn(QWidget* control, Click how) {
  if (how == Click::kQuick) {
    QTest::mouseClick(control, Qt::LeftButton);
    return;
  }
  QTest::mousePress(control, Qt::LeftButton);
  Settle();
  QTest::mouseRelease(control, Qt::LeftButton);
}

const char* ClickName(Click how) { return how == Click::kQuick ? "Quick" : "Held"; }

void SendTogether(QWidget& window, const std::vector<Input>& inputs) {
  // The handle is null until the widget has a native window.
  QWindow* handle = window.windowHandle();
  if (handle == nullptr) {
    ADD_FAILURE() << "the window is not shown";
    return;
  }
  for (const Input& input : inputs) {
    if (input.kind == Input::Kind::kKey) {
      qt_handleKeyEvent(handle, QEvent::KeyPress, input.key, Qt::NoModifier, input.text);
      qt_handleKeyEvent(handle, QEvent::KeyRelease, input.key, Qt::NoModifier, input.text);
      continue;
    }
    if (input.kind == Input::Kind::kCommit) {
      QInputMethodEvent commit;
      commit.setCommitString(input.text);
      // Looked up at each commit, so a focus change caused by an earlier input decides where the
      // text goes. Without a focus object the commit is dropped.
      if (QObject* focused = QGuiApplication::focusObject()) {
        QCoreApplication::sendEvent(focused, &commit);
      }
      continue;
    }
    if (input.kind == Input::Kind::kClose) {
      // As the window system's close request reaches the window; the widget behind it sees
      // it as the window system's own (spontaneous) whatever this event says.
      QCloseEvent close;
      QCoreApplication::sendEvent(handle, &close);
      continue;
    }
    // What remains is a click, so clicked must be set and lie inside window, as mapTo needs an
    // ancestor.
    const QPoint local = input.clicked->mapTo(&window, input.clicked->rect().center());
    const QPointF global = handle->mapToGlobal(local);
    // Timestamps far enough apart that no two clicks make a double click.
    QTest::lastMouseTimestamp += QTest::mouseDoubleClickInterval;
    // The first button argument is the state after the event: left held on the press, none on the
    // release. From a timestamp of 1000 and an interval of 500, the press gets 1501 and the
    // release 1502.
    qt_handleMouseEvent(handle, local, global, Qt::LeftButton, Qt::LeftButton,
                        QEvent::MouseButtonPress, Qt::NoModifier, ++QTest::lastMouseTimestamp);
    qt_handleMouseEvent(handle, local, global, Qt::NoButton, Qt::LeftButton,
                        QEvent::MouseButtonRelease, Qt::NoModifier, ++QTest::lastMouseTimestamp);
  }
}

}  // namespace dialog_test
