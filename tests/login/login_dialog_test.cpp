// The login dialog in process, on a real drive folder: layout, the Enter chain, the exit
// checks, and the confirmation checks that stop before anything is written. Tests that
// end the run are in login_dialog_end_test.cpp.
#include "login/login_dialog.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <memory>
#include <string>
#include <tuple>
#include <utility>

#include "disk/exam_disk.h"
#include "login/messages.h"
#include "platform/ui/line_edit.h"
#include "test_support/dialog_fixture.h"
#include "test_support/drives.h"

namespace {

using dialog_test::PressEnter;
using dialog_test::PressTab;
using dialog_test::Settle;
using dialog_test::Type;
using dialog_test::Utf8;

// Members are built in declaration order before SetUp runs and destroyed in reverse. form_ is made
// with a reference to *fs_, so it has to stay declared after fs_, and both after the folder they
// work on. GoogleTest makes a new fixture for each test, so the folder, the run tag and the dialog
// are not shared between tests.
class LoginDialog : public testing::Test {
 protected:
  // The run tag is placed first, so a later RunTagExists tells whether the run is still open:
  // closing the dialog removes the tag, a refused confirmation leaves it. Waiting for the window
  // to become active matters because QApplication::focusWidget() is null while no window of the
  // program has the focus.
  void SetUp() override {
    fs_ = test_support::FileServicesOn(drive_.path());
    EXPECT_EQ(disk::PlaceRunTag(*fs_), disk::TagPlacement::kPlaced);
    form_ = std::make_unique<login::TForm2>(dialog_test::App(), *fs_);
    form_->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
  }

  // The window's own note of its focused child, which Qt keeps even while another window, such as
  // a message box, is the active one. QApplication::focusWidget() would depend on the activation
  // as well.
  QWidget* Focused() const { return form_->focusWidget(); }
  // Looks at the host folder directly instead of asking *fs_, so the answer does not depend on the
  // file services under the dialog.
  bool RecordWritten() const {
    return std::filesystem::exists(drive_.path() / "Source" / "test20.nam");
  }

  test_support::TempDir drive_;
  std::unique_ptr<platform::FileServices> fs_;
  std::unique_ptr<login::TForm2> form_;
  dialog_test::BoxWatcher boxes_;
};

TEST_F(LoginDialog, WindowHasItsCaptionClientSizeAndFirstFocus) {
  EXPECT_EQ(form_->windowTitle(), QString::fromUtf8("考生登录"));
  EXPECT_EQ(form_->size(), QSize(548, 423));
  EXPECT_EQ(QApplication::focusWidget(), form_->Edit1);
}

// One table row per control. SCOPED_TRACE adds the row's text to a failure, but the four edits are
// empty and share an empty trace, so their failing bounds have to tell them apart.
TEST_F(LoginDialog, ControlsSitAsLaidOut) {
  struct Control {
    QWidget* widget;
    QRect bounds;
    const char* face;
    int pixels;
    bool bold;
    const char* text;
  };
  const Control controls[] = {
      {form_->Label1, {80, 72, 114, 19}, "宋体", 19, false, "输入准考证号"},
      {form_->Label2, {80, 128, 114, 19}, "宋体", 19, false, "请再输入一次"},
      {form_->Label3, {80, 192, 114, 19}, "宋体", 19, false, "输入您的姓名"},
      {form_->Label4, {80, 256, 114, 19}, "宋体", 19, false, "输入试卷代号"},
      {form_->Edit1, {216, 64, 233, 27}, "宋体", 19, false, ""},
      {form_->Edit2, {216, 120, 233, 27}, "宋体", 19, false, ""},
      {form_->Edit3, {216, 184, 121, 27}, "宋体", 19, false, ""},
      {form_->Edit4, {216, 248, 121, 27}, "宋体", 19, false, ""},
      {form_->Button1, {352, 296, 99, 41}, "隶书", 21, true, "确  认"},
  };
  for (const Control& c : controls) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.widget->geometry(), c.bounds);
    EXPECT_EQ(c.widget->font().family(), QString::fromUtf8(c.face));
    EXPECT_EQ(c.widget->font().pixelSize(), c.pixels);
    EXPECT_EQ(c.widget->font().bold(), c.bold);
    QString text;
    // The widget's real type decides how its text is read, and only labels have their blue
    // checked. The last branch casts without a check, which holds as long as the table has nothing
    // but labels, push buttons and line edits; a row of another kind needs a branch of its own.
    if (auto* label = qobject_cast<QLabel*>(c.widget)) {
      text = label->text();
      EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    } else if (auto* button = qobject_cast<QPushButton*>(c.widget)) {
      text = button->text();
    } else {
      text = static_cast<QLineEdit*>(c.widget)->text();
    }
    EXPECT_EQ(text, QString::fromUtf8(c.text));
  }
}

// Found by name as what they are, and named for a screen reader by their labels; the
// dialog is a dialog, not a plain window.
TEST_F(LoginDialog, ControlsAreFoundByNameAndFieldsNamedByTheirLabels) {
  EXPECT_EQ(form_->objectName(), "Form2");
  // Starting from QWidget* makes the cast a run-time question to the object's meta-object, which
  // the static type of form_ cannot answer.
  EXPECT_EQ(qobject_cast<login::TForm2*>(static_cast<QWidget*>(form_.get())), form_.get());
  EXPECT_EQ(form_->findChild<QPushButton*>("Button1"), form_->Button1);
  const std::pair<QLabel*, platform::ui::LineEdit*> fields[] = {{form_->Label1, form_->Edit1},
                                                                {form_->Label2, form_->Edit2},
                                                                {form_->Label3, form_->Edit3},
                                                                {form_->Label4, form_->Edit4}};
  for (const auto& [label, edit] : fields) {
    SCOPED_TRACE(label->text().toStdString());
    EXPECT_EQ(form_->findChild<platform::ui::LineEdit*>(edit->objectName()), edit);
    EXPECT_EQ(form_->findChild<QLabel*>(label->objectName()), label);
    QAccessibleInterface* field = QAccessible::queryAccessibleInterface(edit);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(QAccessible::Name), label->text());
    // Exactly one label may claim the field. The size is asserted, not just expected, because the
    // next line indexes the list.
    const auto labels = field->relations(QAccessible::Label);
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels[0].first->object(), label);
  }
  // The loop looks each control up by the name it reports itself, so it would accept consistently
  // wrong names. These two lines pin the actual spelling.
  EXPECT_EQ(form_->Edit1->objectName(), "Edit1");
  EXPECT_EQ(form_->Label4->objectName(), "Label4");
  QAccessibleInterface* dialog = QAccessible::queryAccessibleInterface(form_.get());
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->role(), QAccessible::Dialog);
  EXPECT_EQ(dialog->text(QAccessible::Name), QString::fromUtf8("考生登录"));
}

TEST_F(LoginDialog, TabVisitsEditsThenButton) {
  // The focus starts in Edit1, so each entry is the widget expected after one more Tab, and the
  // last one shows the wrap back to the start. Both ticket fields stay empty and therefore equal,
  // which keeps the exit check of Edit2 silent on the way.
  QWidget* order[] = {form_->Edit2, form_->Edit3, form_->Edit4, form_->Button1, form_->Edit1};
  form_->Edit4->setText("VB1");  // a valid code, so that Edit4 may be left
  for (QWidget* next : order) {
    PressTab(QApplication::focusWidget());
    Settle();
    EXPECT_EQ(QApplication::focusWidget(), next);
  }
  EXPECT_TRUE(boxes_.boxes().empty());
}

struct EnterCase {
  const char* what;
  int field;  // 1 or 2
  const char* typed;
  // Held as a function, so a text is fetched only when a test calls it and not while the case
  // table is built.
  const std::string& (*message)();  // nullptr: none
  int focus_after;                  // 1..3
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name instead
// of the raw bytes of the struct. The suite below gives no name generator, so its tests are merely
// numbered and this text is what identifies a failing case.
void PrintTo(const EnterCase& c, std::ostream* os) { *os << c.what; }

class EnterInTicketField : public LoginDialog, public testing::WithParamInterface<EnterCase> {};

TEST_P(EnterInTicketField, ChecksLengthAndMovesOn) {
  const EnterCase& c = GetParam();
  // The case numbers count from 1, hence the "- 1" at each use. "second ten" has field 2 and
  // focus_after 3: Enter is pressed in fields[1], Edit2, and the focus must end in fields[2],
  // Edit3.
  platform::ui::LineEdit* fields[] = {form_->Edit1, form_->Edit2, form_->Edit3};
  // Both ticket fields hold the same text, so that leaving Edit2 finds nothing to say.
  form_->Edit1->setText(c.typed);
  form_->Edit2->setText(c.typed);
  fields[c.field - 1]->setFocus();
  PressEnter(fields[c.field - 1]);
  Settle();
  if (c.message != nullptr) {
    // Comparing the whole list also proves that there was just one box. It is an ASSERT because
    // the next line reads the first box, which need not exist after a mismatch.
    ASSERT_EQ(boxes_.texts(), std::vector<std::string>{Utf8(c.message())});
    EXPECT_EQ(boxes_.boxes()[0].title, "上机考试");
  } else {
    EXPECT_TRUE(boxes_.boxes().empty());
  }
  EXPECT_EQ(Focused(), fields[c.focus_after - 1]);
}

INSTANTIATE_TEST_SUITE_P(
    Lengths, EnterInTicketField,
    testing::Values(EnterCase{"first short", 1, "123456789", &login::MsgTicketLength, 1},
                    EnterCase{"first long", 1, "12345678901", &login::MsgTicketLength, 1},
                    EnterCase{"first empty", 1, "", &login::MsgTicketLength, 1},
                    EnterCase{"first ten", 1, "1234567890", nullptr, 2},
                    EnterCase{"second short", 2, "123456789", &login::MsgTicketLengthShort, 2},
                    EnterCase{"second ten", 2, "1234567890", nullptr, 3}));

// Unwanted characters are dropped one at a time and the typing around them still counts: from
// "12ab 3-4" the letters, the blank and the hyphen go and "1234" stays.
TEST_F(LoginDialog, TicketFieldsTakeOnlyDigits) {
  Type(form_->Edit1, "12ab 3-4");
  EXPECT_EQ(form_->Edit1->text(), "1234");
}

// Both numbers have ten digits, so the length check of Enter passes in each field and the focus
// starts to leave Edit2. Only then does the exit check compare them, find 0 against 1 in the last
// place, and send the focus to Edit1 instead of on to Edit3.
TEST_F(LoginDialog, EnterInSecondFieldLeadsToTheEntriesCheck) {
  Type(form_->Edit1, "1234567890");
  PressEnter(form_->Edit1);
  ASSERT_EQ(QApplication::focusWidget(), form_->Edit2);
  Type(form_->Edit2, "1234567891");
  PressEnter(form_->Edit2);
  Settle();
  EXPECT_EQ(boxes_.texts(), std::vector<std::string>{Utf8(login::MsgEntriesDiffer())});
  EXPECT_EQ(Focused(), form_->Edit1);
}

// The length check belongs to Enter, not to leaving the field. "12" in both fields is far from ten
// digits, yet Tab gets through because the exit check of Edit2 asks only whether the two are
// equal.
TEST_F(LoginDialog, LeavingSecondFieldComparesWithoutLength) {
  Type(form_->Edit1, "12");
  Type(form_->Edit2, "12");
  form_->Edit2->setFocus();
  PressTab(form_->Edit2);
  Settle();
  EXPECT_TRUE(boxes_.boxes().empty());
  EXPECT_EQ(Focused(), form_->Edit3);
  // Leaving Edit1 runs no check at all.
  form_->Edit1->setFocus();
  // Edit1 now differs from the "12" in Edit2 and is still too short, so a comparison or a length
  // check on leaving it would show a box.
  Type(form_->Edit1, "3");
  PressTab(form_->Edit1);
  Settle();
  EXPECT_TRUE(boxes_.boxes().empty());
}

// Unlike the ticket and paper-code fields, this one filters nothing: the outer blanks and the
// hyphen stay, and only the letters change, to capitals.
TEST_F(LoginDialog, NameTakesEveryCharacterAndEnterMovesOn) {
  form_->Edit3->setFocus();
  Type(form_->Edit3, " li-si 2 ");
  PressEnter(form_->Edit3);
  Settle();
  EXPECT_EQ(form_->Edit3->text(), " LI-SI 2 ");
  EXPECT_EQ(Focused(), form_->Edit4);
}

// The blank and the hyphen are dropped, so "ja va-2" becomes "JAVA2". That is also a valid code,
// which is why Enter reaches Button1 without a box.
TEST_F(LoginDialog, PaperCodeFieldTakesLettersAndDigitsInCapitals) {
  form_->Edit4->setFocus();
  Type(form_->Edit4, "ja va-2");
  EXPECT_EQ(form_->Edit4->text(), "JAVA2");
  PressEnter(form_->Edit4);
  Settle();
  EXPECT_EQ(Focused(), form_->Button1);
  EXPECT_TRUE(boxes_.boxes().empty());
}

// Tries three ways out of the field in turn: Tab, Enter and a click. The watcher keeps the earlier
// boxes, so the expected count grows from 1 to 2 to 3, one message for each attempt.
TEST_F(LoginDialog, InvalidPaperCodeHoldsTheFocus) {
  form_->Edit4->setFocus();
  Type(form_->Edit4, "vb");
  const std::vector<std::string> bad{Utf8(login::MsgPaperCodeBad())};
  PressTab(form_->Edit4);
  Settle();
  EXPECT_EQ(boxes_.texts(), bad);
  EXPECT_EQ(Focused(), form_->Edit4);

  PressEnter(form_->Edit4);
  Settle();
  EXPECT_EQ(boxes_.texts().size(), 2u);
  EXPECT_EQ(Focused(), form_->Edit4);

  // A click on Button1: the message, the focus back, the button not left down, and no
  // confirmation behind the message (both timings of a click: LeaveByClick).
  QTest::mousePress(form_->Button1, Qt::LeftButton);
  // Settling between press and release lets the message come and the focus go back while the mouse
  // button is still held. The release then reaches a button that must no longer act on it.
  Settle();
  QTest::mouseRelease(form_->Button1, Qt::LeftButton);
  Settle();
  EXPECT_EQ(boxes_.texts().size(), 3u);
  EXPECT_EQ(boxes_.texts().back(), bad[0]);
  EXPECT_EQ(Focused(), form_->Edit4);
  EXPECT_FALSE(form_->Button1->isDown());
  EXPECT_FALSE(RecordWritten());
}

// Input that reaches the busy program together with the Enter or Tab that leaves the
// paper-code field waits for that field's exit check: a bad code gives its message, the
// focus goes back to the field, and only then does the input act, there, leaving the
// field once more; the confirmation behind it never runs.
enum class Second { kEnter, kClickConfirm };

struct TogetherCase {
  const char* what;
  Qt::Key first;
  Second second;
};

void PrintTo(const TogetherCase& c, std::ostream* os) { *os << c.what; }

class InputTogether : public LoginDialog, public testing::WithParamInterface<TogetherCase> {};

TEST_P(InputTogether, WaitsForTheExitCheckOfThePaperCode) {
  const TogetherCase& c = GetParam();
  form_->Edit1->setText("1234567890");
  // Differs from Edit1 in the last digit on purpose. If the confirmation ran, it would stop with
  // the tickets-differ message, and the list of two paper-code messages expected below would not
  // match.
  form_->Edit2->setText("1234567899");
  form_->Edit3->setText("A");
  form_->Edit4->setText("VB");
  form_->Edit4->setFocus();
  Settle();
  // Each synthetic key carries the character that the real key would produce.
  const QString text = c.first == Qt::Key_Tab ? "\t" : "\r";
  dialog_test::SendTogether(
      *form_, {dialog_test::KeyInput(c.first, text),
               c.second == Second::kEnter ? dialog_test::KeyInput(Qt::Key_Return, "\r")
                                          : dialog_test::ClickInput(form_->Button1)});
  Settle();
  const std::string bad = Utf8(login::MsgPaperCodeBad());
  // One message for each of the two inputs: the first comes from the key that leaves the field,
  // the second from the input that waited and then tried to leave it again.
  EXPECT_EQ(boxes_.texts(), (std::vector<std::string>{bad, bad}));
  EXPECT_EQ(Focused(), form_->Edit4);
  EXPECT_FALSE(form_->Button1->isDown());
  EXPECT_FALSE(RecordWritten());
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, InputTogether,
    testing::Values(TogetherCase{"EnterEnter", Qt::Key_Return, Second::kEnter},
                    TogetherCase{"EnterClick", Qt::Key_Return, Second::kClickConfirm},
                    TogetherCase{"TabEnter", Qt::Key_Tab, Second::kEnter}),
    [](const testing::TestParamInfo<TogetherCase>& info) { return std::string(info.param.what); });

// Leaving a checked field by a click on another control, with both timings of a click
// from the window system: the field's exit check runs first; a message from it stops the
// click, a silent one lets the click on Button1 confirm.
struct ClickCase {
  const char* what;
  const char* ticket1;
  const char* ticket2;
  const char* paper_code;  // the name is "A"
  int from;                // 2 or 4: the field that has the focus
  bool on_button;          // the click is on Button1, else on Edit3
  // Called without a null check, so unlike in EnterCase each row must name a message.
  const std::string& (*message)();
  int focus_after;  // 1..4
};

void PrintTo(const ClickCase& c, std::ostream* os) { *os << c.what; }

// Each of the four cases runs with both click timings, which makes eight tests.
class LeaveByClick : public LoginDialog,
                     public testing::WithParamInterface<std::tuple<ClickCase, dialog_test::Click>> {
};

TEST_P(LeaveByClick, ExitCheckComesFirstAndItsMessageStopsTheClick) {
  const auto& [c, how] = GetParam();
  form_->Edit1->setText(c.ticket1);
  form_->Edit2->setText(c.ticket2);
  form_->Edit3->setText("A");
  form_->Edit4->setText(c.paper_code);
  QWidget* fields[] = {form_->Edit1, form_->Edit2, form_->Edit3, form_->Edit4};
  fields[c.from - 1]->setFocus();
  bool down_behind_box = false;
  // Records whether the button looks pressed at the moment a box is up. After the click has ended
  // the button would be up in any case, so a check made only then could miss it. The callback has
  // to be in place before the click.
  boxes_.OnBox([&] { down_behind_box = form_->Button1->isDown(); });
  // The cast gives both branches of the conditional a common type, since Button1 and Edit3 point
  // to unrelated widget classes.
  dialog_test::ClickOn(c.on_button ? static_cast<QWidget*>(form_->Button1) : form_->Edit3, how);
  Settle();
  // A single message even in the "EqualNineDigitsThenConfirm" case, where the exit check is silent
  // and the text comes from the confirmation that the click started.
  EXPECT_EQ(boxes_.texts(), std::vector<std::string>{Utf8(c.message())});
  EXPECT_EQ(Focused(), fields[c.focus_after - 1]);
  EXPECT_FALSE(down_behind_box);
  EXPECT_FALSE(form_->Button1->isDown());
  EXPECT_FALSE(RecordWritten());
  // The tag still being there shows that the refused confirmation did not end the run.
  EXPECT_TRUE(disk::RunTagExists(*fs_));
}

INSTANTIATE_TEST_SUITE_P(
    LoginDialogClicks, LeaveByClick,
    testing::Combine(
        testing::Values(ClickCase{"BadCodeThenConfirm", "1234567890", "1234567890", "VB", 4, true,
                                  &login::MsgPaperCodeBad, 4},
                        ClickCase{"EntriesDifferThenConfirm", "1234567890", "1234567891", "VB1", 2,
                                  true, &login::MsgEntriesDiffer, 1},
                        ClickCase{"EntriesDifferThenName", "1234567890", "1234567891", "VB1", 2,
                                  false, &login::MsgEntriesDiffer, 1},
                        // Edit2 equal to Edit1: its check says nothing, and the click confirms,
                        // which stops at the length of the ticket number.
                        ClickCase{"EqualNineDigitsThenConfirm", "123456789", "123456789", "VB1", 2,
                                  true, &login::MsgTicketsDiffer, 1}),
        testing::Values(dialog_test::Click::kQuick, dialog_test::Click::kHeld)),
    [](const testing::TestParamInfo<LeaveByClick::ParamType>& info) {
      // Joins both parts, as in the case name followed by the name of the timing. GoogleTest
      // requires unique test names made of letters, digits and underscores, so the case name alone
      // would clash between the two timings.
      return std::string(std::get<0>(info.param).what) +
             dialog_test::ClickName(std::get<1>(info.param));
    });

struct ConfirmCase {
  const char* what;
  const char* ticket1;
  const char* ticket2;
  const char* name;
  const char* paper_code;
  const std::string& (*message)();
  int focus_after;  // 1, 3 or 4
};

void PrintTo(const ConfirmCase& c, std::ostream* os) { *os << c.what; }

class ConfirmationCheck : public LoginDialog, public testing::WithParamInterface<ConfirmCase> {};

// The fields are filled with setText and the focus goes straight from Edit1, which has no exit
// check, to the button. No field check can speak first, so the one message expected comes from the
// confirmation itself.
TEST_P(ConfirmationCheck, StopsWithItsMessage) {
  const ConfirmCase& c = GetParam();
  form_->Edit1->setText(c.ticket1);
  form_->Edit2->setText(c.ticket2);
  form_->Edit3->setText(QString::fromUtf8(c.name));
  form_->Edit4->setText(c.paper_code);
  form_->Button1->setFocus();
  QTest::keyClick(form_->Button1, Qt::Key_Return);
  Settle();
  EXPECT_EQ(boxes_.texts(), std::vector<std::string>{Utf8(c.message())});
  QWidget* fields[] = {form_->Edit1, form_->Edit2, form_->Edit3, form_->Edit4};
  // The focus must land in the field that the message is about: 1 for the tickets, 3 for the name,
  // 4 for the paper code.
  EXPECT_EQ(Focused(), fields[c.focus_after - 1]);
  EXPECT_TRUE(form_->isVisible());
  EXPECT_FALSE(RecordWritten());
  EXPECT_TRUE(disk::RunTagExists(*fs_));
}

// The rows follow the order of the checks: tickets, then name, then paper code. Each row passes
// the checks before the one it aims at, so the message also shows how far the confirmation got.
INSTANTIATE_TEST_SUITE_P(
    Steps, ConfirmationCheck,
    testing::Values(
        // Equal but nine digits: the tickets-differ message, not a length message.
        ConfirmCase{"nine digits twice", "123456789", "123456789", "A", "VB1",
                    &login::MsgTicketsDiffer, 1},
        ConfirmCase{"tickets differ", "1234567890", "1234567899", "A", "VB1",
                    &login::MsgTicketsDiffer, 1},
        ConfirmCase{"blanks only name", "1234567890", "1234567890", "   ", "VB1", &login::MsgNoName,
                    3},
        ConfirmCase{"empty name", "1234567890", "1234567890", "", "VB1", &login::MsgNoName, 3},
        // The name is checked before the paper code.
        ConfirmCase{"no name and bad code", "1234567890", "1234567890", "", "VB", &login::MsgNoName,
                    3},
        ConfirmCase{"two-letter code", "1234567890", "1234567890", "王", "VC",
                    &login::MsgPaperCodeBad, 4},
        ConfirmCase{"unknown code", "1234567890", "1234567890", "王", "JAV1",
                    &login::MsgPaperCodeBad, 4}));

TEST_F(LoginDialog, FullWidthBlankIsAName) {
  // A name of one full-width blank passes the name check and goes on to the paper code.
  form_->Edit1->setText("1234567890");
  form_->Edit2->setText("1234567890");
  form_->Edit3->setText(QString::fromUtf8("　"));
  // Not a valid code, so the confirmation still stops, but one step later. Getting the paper-code
  // message instead of the no-name one is the proof that the name was accepted.
  form_->Edit4->setText("V");
  // click() triggers the button without moving the focus, so no exit check takes part.
  form_->Button1->click();
  Settle();
  EXPECT_EQ(boxes_.texts(), std::vector<std::string>{Utf8(login::MsgPaperCodeBad())});
}

// Closing ends the run, which the missing tag shows, but only hides the form. The same object is
// shown again, so its texts and its focused field must be as they were left.
TEST_F(LoginDialog, EntriesAndFocusStayAcrossShowings) {
  Type(form_->Edit1, "123");
  form_->Edit3->setFocus();
  Type(form_->Edit3, "zhang");
  form_->close();  // the window system's close command
  Settle();
  EXPECT_FALSE(form_->isVisible());
  EXPECT_FALSE(disk::RunTagExists(*fs_));
  EXPECT_TRUE(boxes_.boxes().empty());
  form_->show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
  EXPECT_EQ(form_->Edit1->text(), "123");
  EXPECT_EQ(form_->Edit3->text(), "ZHANG");
  EXPECT_EQ(Focused(), form_->Edit3);
}

}  // namespace
