// The single-line edit of the window library on real Qt widgets (offscreen platform).
#include "platform/ui/line_edit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <QTest>
#include <QWidget>
#include <algorithm>
#include <string>
#include <vector>

#include "login/entry_rules.h"
#include "platform/ui/form.h"
#include "platform/ui/message_box.h"
#include "test_support/dialog_fixture.h"

namespace {

using platform::ui::LineEdit;

// A form with two edits and a button, shown and active.
class EditWindow : public testing::Test {
 protected:
  void SetUp() override {
    window_.resize(300, 200);
    first_ = new LineEdit(&window_);
    second_ = new LineEdit(&window_);
    button_ = new QPushButton("OK", &window_);
    first_->setGeometry(10, 10, 200, 27);
    second_->setGeometry(10, 50, 200, 27);
    button_->setGeometry(10, 90, 80, 30);
    window_.show();
    window_.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));
    first_->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), first_);
  }

  void SetTicketFilter(LineEdit* edit) {
    edit->SetKeyPressHook([this](char& c) {
      seen_.push_back(c);
      if (!login::TicketCharAllowed(c)) c = 0;
    });
  }

  void Commit(LineEdit* edit, const QString& text) {
    QInputMethodEvent event;
    event.setCommitString(text);
    QApplication::sendEvent(edit, &event);
  }

  platform::ui::Form window_{dialog_test::App()};
  LineEdit* first_ = nullptr;
  LineEdit* second_ = nullptr;
  QPushButton* button_ = nullptr;
  std::string seen_;
};

TEST_F(EditWindow, TypedLettersBecomeCapitalsAndTheHookFilters) {
  first_->SetKeyPressHook([](char& c) {
    if (!login::PaperCodeCharAllowed(c)) c = 0;
  });
  QTest::keyClicks(first_, "ja va-2");
  EXPECT_EQ(first_->text(), "JAVA2");
  QTest::keyClick(first_, Qt::Key_Backspace);
  EXPECT_EQ(first_->text(), "JAVA");
}

TEST_F(EditWindow, HookSeesEnterButNeverTabAndEnterIsNotInserted) {
  SetTicketFilter(first_);
  QTest::keyClicks(first_, "12");
  QTest::keyClick(first_, Qt::Key_Return);
  QTest::keyClick(first_, Qt::Key_Enter);
  EXPECT_EQ(seen_, "12\r\r");
  EXPECT_EQ(first_->text(), "12");
  QTest::keyClick(first_, Qt::Key_Tab);
  EXPECT_EQ(seen_, "12\r\r");
  EXPECT_EQ(QApplication::focusWidget(), second_);
}

TEST_F(EditWindow, EditingKeysWithoutACharacterPassTheHook) {
  SetTicketFilter(first_);
  QTest::keyClicks(first_, "123");
  QTest::keyClick(first_, Qt::Key_Left);
  QTest::keyClick(first_, Qt::Key_Delete);
  EXPECT_EQ(first_->text(), "12");
  EXPECT_EQ(seen_, "123");
}

TEST_F(EditWindow, InputMethodCommitsPassTheHook) {
  SetTicketFilter(first_);
  Commit(first_, QString::fromUtf8("张1a2"));
  EXPECT_EQ(first_->text(), "12");
  EXPECT_EQ(seen_, std::string("\xD5\xC5") + "1a2");
}

TEST_F(EditWindow, InputMethodCommitsAreUpperCased) {
  Commit(first_, QString::fromUtf8("li张"));
  EXPECT_EQ(first_->text(), QString::fromUtf8("LI张"));
}

TEST_F(EditWindow, PastedTextIsUpperCasedButNotFiltered) {
  SetTicketFilter(first_);
  QApplication::clipboard()->setText("vb 1x");
  first_->paste();
  EXPECT_EQ(first_->text(), "VB 1X");
  EXPECT_TRUE(seen_.empty());
}

TEST_F(EditWindow, CharactersCodePage936CannotHoldAreRefused) {
  first_->SetKeyPressHook([](char&) {});
  QTest::keyClicks(first_, "wang");
  // Pasted, committed or typed: the field keeps its text as it was.
  QApplication::clipboard()->setText(QString::fromUtf8("五😀"));
  first_->paste();
  Commit(first_, QString::fromUtf8("\U00020000"));
  QKeyEvent typed(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromUtf8("😀"));
  QApplication::sendEvent(first_, &typed);
  EXPECT_EQ(first_->text(), "WANG");
  EXPECT_EQ(first_->TextCp936(), "WANG");
  Commit(first_, QString::fromUtf8("王"));
  EXPECT_EQ(first_->TextCp936(), "WANG\xCD\xF5");
}

TEST_F(EditWindow, HasNoLengthLimit) {
  const QString long_text(200000, QChar('7'));
  QApplication::clipboard()->setText(long_text);
  first_->paste();
  EXPECT_EQ(first_->text().size(), long_text.size());
}

// A key press as X11 hands it to Qt: the key, its modifiers and the text xkb gives it
// (Ctrl+V carries 0x16, Ctrl+Alt+A 0x01; AltGr is the group switch, not Alt).
struct KeyCase {
  const char* what;
  Qt::Key key;
  Qt::KeyboardModifiers modifiers;
  const char* text;
  bool hooked;          // the field has a key-press hook that keeps every character
  const char* reached;  // what the hook saw
  const char* field;    // the field's text afterwards; the clipboard holds "p"
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.what; }

class KeyWithModifiers : public EditWindow, public testing::WithParamInterface<KeyCase> {};

TEST_P(KeyWithModifiers, AltKeysTypeNothingAndCtrlKeysReachTheHook) {
  const KeyCase& c = GetParam();
  if (c.hooked) first_->SetKeyPressHook([this](char& key) { seen_.push_back(key); });
  QApplication::clipboard()->setText("p");
  QKeyEvent press(QEvent::KeyPress, c.key, c.modifiers, QString::fromLatin1(c.text));
  QApplication::sendEvent(first_, &press);
  EXPECT_EQ(seen_, c.reached);
  EXPECT_EQ(first_->text(), c.field);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, KeyWithModifiers,
    testing::Values(KeyCase{"AltLetter", Qt::Key_A, Qt::AltModifier, "a", true, "", ""},
                    KeyCase{"AltShiftLetter", Qt::Key_A, Qt::AltModifier | Qt::ShiftModifier, "A",
                            true, "", ""},
                    KeyCase{"AltDigit", Qt::Key_1, Qt::AltModifier, "1", true, "", ""},
                    KeyCase{"AltMinus", Qt::Key_Minus, Qt::AltModifier, "-", true, "", ""},
                    KeyCase{"AltEnter", Qt::Key_Return, Qt::AltModifier, "\r", true, "", ""},
                    KeyCase{"AltLetterUnhooked", Qt::Key_A, Qt::AltModifier, "a", false, "", ""},
                    KeyCase{"AltGr", Qt::Key_At, Qt::GroupSwitchModifier, "@", true, "@", "@"},
                    KeyCase{"CtrlV", Qt::Key_V, Qt::ControlModifier, "\x16", true, "\x16", "P"},
                    KeyCase{"CtrlAltA", Qt::Key_A, Qt::ControlModifier | Qt::AltModifier, "\x01",
                            true, "\x01", ""}),
    [](const testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.what); });

TEST_F(EditWindow, ExitHookRunsDeferredWhenFocusMovesWithinTheWindow) {
  std::vector<std::string> exits;
  first_->SetExitHook([&] { exits.push_back("first"); });
  second_->SetExitHook([&] { exits.push_back("second"); });
  second_->setFocus();
  // Not inside the focus change: only once the event loop gets to it.
  EXPECT_TRUE(exits.empty());
  QApplication::processEvents();
  EXPECT_EQ(exits, std::vector<std::string>{"first"});
  QTest::mouseClick(button_, Qt::LeftButton);
  QApplication::processEvents();
  EXPECT_EQ(exits, (std::vector<std::string>{"first", "second"}));
}

TEST_F(EditWindow, ExitHookDoesNotRunWhenAnotherWindowTakesTheFocus) {
  int exits = 0;
  first_->SetExitHook([&] { ++exits; });
  QWidget box;
  auto* ok = new QPushButton("OK", &box);
  box.show();
  box.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&box));
  ok->setFocus();
  QApplication::processEvents();
  EXPECT_EQ(QApplication::focusWidget(), ok);
  box.close();
  window_.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));
  QApplication::processEvents();
  EXPECT_EQ(QApplication::focusWidget(), first_);
  EXPECT_EQ(exits, 0);
}

TEST_F(EditWindow, ExitHookDoesNotRunWhenTheWindowCloses) {
  int exits = 0;
  first_->SetExitHook([&] { ++exits; });
  window_.hide();
  QApplication::processEvents();
  EXPECT_EQ(exits, 0);
}

TEST_F(EditWindow, ExitHookThatLeavesTheFieldAgainRunsOnceMore) {
  int exits = 0;
  first_->SetExitHook([&] {
    // As a check does that sends the focus back, and then on once more.
    if (++exits == 1) {
      first_->setFocus();
      second_->setFocus();
    }
  });
  second_->setFocus();
  dialog_test::Settle();
  EXPECT_EQ(exits, 2);
  EXPECT_EQ(QApplication::focusWidget(), second_);
}

// Input that comes together with the Tab that leaves the first field, so that it arrives
// while the first field's exit hook is owed: it waits for the hook, whether the hook
// accepts, refuses (sends the focus back, as a failed check does) or refuses with a box,
// and then goes where the focus is, or the pointer. An input method's commit, which goes
// to the control focused when it comes (the second field), waits alike. The hook runs
// once per leaving.
enum class Then { kKeyX, kTab, kClickButton, kCommitX };
enum class Hook { kAccepts, kRefuses, kRefusesWithBox };

struct HeldCase {
  const char* what;
  Then then;
  Hook hook;
  std::vector<std::string> log;  // "exit" per hook run, "click" per click on the button
  int focus;                     // 1: first field, 2: second, 3: button
  const char* first;             // the fields' texts
  const char* second;
};

void PrintTo(const HeldCase& c, std::ostream* os) { *os << c.what; }

class InputWhileExitOwed : public EditWindow, public testing::WithParamInterface<HeldCase> {};

TEST_P(InputWhileExitOwed, WaitsForTheHookThenGoesWhereTheFocusIs) {
  const HeldCase& c = GetParam();
  dialog_test::BoxWatcher boxes;
  std::vector<std::string> log;
  QObject::connect(button_, &QPushButton::clicked, [&] { log.push_back("click"); });
  first_->SetExitHook([&] {
    log.push_back("exit");
    if (c.hook == Hook::kRefusesWithBox) platform::ui::ShowMessage(dialog_test::App(), "no");
    if (c.hook != Hook::kAccepts) first_->setFocus();
  });
  const dialog_test::Input then[] = {
      dialog_test::KeyInput(Qt::Key_X, "x"), dialog_test::KeyInput(Qt::Key_Tab, "\t"),
      dialog_test::ClickInput(button_), dialog_test::CommitInput("x")};
  dialog_test::SendTogether(
      window_, {dialog_test::KeyInput(Qt::Key_Tab, "\t"), then[static_cast<int>(c.then)]});
  dialog_test::Settle();
  EXPECT_EQ(log, c.log);
  QWidget* const controls[] = {first_, second_, button_};
  EXPECT_EQ(QApplication::focusWidget(), controls[c.focus - 1]);
  EXPECT_EQ(first_->text(), c.first);
  EXPECT_EQ(second_->text(), c.second);
  const auto exits = std::count(c.log.begin(), c.log.end(), "exit");
  EXPECT_EQ(boxes.boxes().size(), c.hook == Hook::kRefusesWithBox ? exits : 0);
  EXPECT_FALSE(button_->isDown());
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, InputWhileExitOwed,
    testing::Values(
        HeldCase{"KeyAfterAcceptance", Then::kKeyX, Hook::kAccepts, {"exit"}, 2, "", "X"},
        HeldCase{"KeyAfterRefusal", Then::kKeyX, Hook::kRefuses, {"exit"}, 1, "X", ""},
        HeldCase{"KeyAfterBox", Then::kKeyX, Hook::kRefusesWithBox, {"exit"}, 1, "X", ""},
        HeldCase{"TabAfterBox", Then::kTab, Hook::kRefusesWithBox, {"exit", "exit"}, 1, "", ""},
        HeldCase{"ClickAfterAcceptance",
                 Then::kClickButton,
                 Hook::kAccepts,
                 {"exit", "click"},
                 3,
                 "",
                 ""},
        HeldCase{"CommitAfterAcceptance", Then::kCommitX, Hook::kAccepts, {"exit"}, 2, "", "X"},
        HeldCase{"CommitAfterRefusal", Then::kCommitX, Hook::kRefuses, {"exit"}, 1, "X", ""},
        HeldCase{"CommitAfterBox", Then::kCommitX, Hook::kRefusesWithBox, {"exit"}, 1, "X", ""},
        HeldCase{"ClickAfterBox",
                 Then::kClickButton,
                 Hook::kRefusesWithBox,
                 {"exit", "exit"},
                 1,
                 "",
                 ""}),
    [](const testing::TestParamInfo<HeldCase>& info) { return std::string(info.param.what); });

// The close request (Alt+F4) that comes with the Tab and a key typed ahead: the hook runs
// first, with the form still shown, and its box too; the key reaches the field the focus
// went back to; then the form closes. Input that comes after the close request is dropped
// with the form.
TEST_F(EditWindow, CloseRequestWaitsForTheHookAndTheInputBeforeIt) {
  dialog_test::BoxWatcher boxes;
  std::vector<std::string> log;
  first_->SetExitHook([&] {
    log.push_back(window_.isVisible() ? "exit, shown" : "exit, hidden");
    platform::ui::ShowMessage(dialog_test::App(), "no");
    first_->setFocus();
  });
  dialog_test::SendTogether(
      window_, {dialog_test::KeyInput(Qt::Key_Tab, "\t"), dialog_test::KeyInput(Qt::Key_A, "a"),
                dialog_test::CloseInput(), dialog_test::KeyInput(Qt::Key_B, "b")});
  EXPECT_TRUE(window_.isVisible());
  dialog_test::Settle();
  EXPECT_EQ(log, std::vector<std::string>{"exit, shown"});
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"no"});
  EXPECT_EQ(first_->text(), "A");
  EXPECT_FALSE(window_.isVisible());
  // Nothing is owed any more: a close request now closes at once.
  window_.show();
  dialog_test::SendTogether(window_, {dialog_test::CloseInput()});
  EXPECT_FALSE(window_.isVisible());
}

struct ClickCase {
  dialog_test::Click how;
  bool box;  // whether the exit hook opens a message box
};

std::string ClickCaseName(const testing::TestParamInfo<ClickCase>& info) {
  return std::string(dialog_test::ClickName(info.param.how)) + (info.param.box ? "Box" : "Silent");
}
void PrintTo(const ClickCase& c, std::ostream* os) {
  *os << dialog_test::ClickName(c.how) << (c.box ? " click, box" : " click, silent");
}

class ClickLeavingTheField : public EditWindow, public testing::WithParamInterface<ClickCase> {};

// A click on the button while the field has the focus: the exit hook runs before the
// click completes, whatever the timing of press and release; a box opened by the hook
// ends the click, and the button is not shown pressed behind the box or left down.
TEST_P(ClickLeavingTheField, RunsTheHookBeforeTheClickAndABoxDropsIt) {
  const ClickCase& c = GetParam();
  dialog_test::BoxWatcher boxes;
  std::vector<std::string> events;
  bool down_behind_box = false;
  boxes.OnBox([&] { down_behind_box = button_->isDown(); });
  QObject::connect(button_, &QPushButton::clicked, [&] { events.push_back("click"); });
  first_->SetExitHook([&] {
    events.push_back("exit");
    if (c.box) platform::ui::ShowMessage(dialog_test::App(), "VB");
  });
  dialog_test::ClickOn(button_, c.how);
  dialog_test::Settle();
  if (c.box) {
    EXPECT_EQ(events, std::vector<std::string>{"exit"});
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{"VB"});
  } else {
    EXPECT_EQ(events, (std::vector<std::string>{"exit", "click"}));
    EXPECT_TRUE(boxes.boxes().empty());
  }
  EXPECT_FALSE(down_behind_box);
  EXPECT_FALSE(button_->isDown());
  EXPECT_EQ(QApplication::focusWidget(), button_);
  // The field's watch has ended: another click is an ordinary click.
  dialog_test::ClickOn(button_, c.how);
  EXPECT_EQ(events.back(), "click");
  EXPECT_EQ(std::count(events.begin(), events.end(), "exit"), 1);
}

INSTANTIATE_TEST_SUITE_P(Timings, ClickLeavingTheField,
                         testing::Values(ClickCase{dialog_test::Click::kQuick, false},
                                         ClickCase{dialog_test::Click::kQuick, true},
                                         ClickCase{dialog_test::Click::kHeld, false},
                                         ClickCase{dialog_test::Click::kHeld, true}),
                         ClickCaseName);

}  // namespace
