// The welcome window in-process: its controls against the layout, its two views, and
// its handlers on a real drive folder.

#include "shell/welcome_form.h"

#include <QFontInfo>
#include <QFrame>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>
#include <filesystem>
#include <utility>

#include "disk/exam_disk.h"
#include "disk/record_layout.h"
#include "login/login_dialog.h"
#include "platform/cp936.h"
#include "platform/file_services.h"
#include "test_support/drives.h"
#include "test_support/faulty_file_services.h"
#include "test_support/ui_fixture.h"

namespace {

namespace fs = std::filesystem;
using platform::Cp936Literal;
using shell::TForm1;
using ui_test::ProcessEnded;
using ui_test::UiTest;

class WelcomeTest : public UiTest {
 protected:
  TForm1& Create() {
    auto& form = app_.CreateForm<TForm1>(*files_);
    auto& dialog = app_.CreateForm<login::TForm2>(*files_);
    form.SetLoginDialog(dialog);
    dialog_ = &dialog;
    return form;
  }
  fs::path Tag() const { return drive_.path() / "RUN.TAG"; }
  // Shows the form as the event loop would and lets its activation happen.
  static void ShowAndActivate(TForm1& form) {
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  }

  test_support::TempDir drive_;
  std::unique_ptr<platform::FileServices> files_ = test_support::FileServicesOn(drive_.path());
  login::TForm2* dialog_ = nullptr;
};

// One row of the layout table.
struct Control {
  const char* name;
  QRect bounds;
  int pixel_height;
  bool bold;
  QColor color;
  bool tab_stop;
  bool visible_at_start;
};

void PrintTo(const Control& control, std::ostream* os) { *os << control.name; }

// The control of that name, or nullptr for a name the form does not have.
QWidget* Find(TForm1& form, const std::string& name) {
  const std::pair<const char*, QWidget*> controls[] = {
      {"Memo1", form.Memo1}, {"Button1", form.Button1}, {"Panel1", form.Panel1},
      {"Edit1", form.Edit1}, {"Memo2", form.Memo2},     {"Button2", form.Button2},
  };
  for (const auto& [control_name, control] : controls) {
    if (name == control_name) return control;
  }
  return nullptr;
}

class WelcomeLayoutTest : public WelcomeTest, public ::testing::WithParamInterface<Control> {};

TEST_P(WelcomeLayoutTest, ControlMatchesTheLayout) {
  const Control& want = GetParam();
  TForm1& form = Create();
  QWidget* control = Find(form, want.name);
  ASSERT_NE(control, nullptr) << "the form has no control " << want.name;
  EXPECT_EQ(control->geometry(), want.bounds);
  EXPECT_EQ(control->isVisibleTo(control->parentWidget()), want.visible_at_start);
  EXPECT_EQ(control->focusPolicy() == Qt::StrongFocus, want.tab_stop);
  if (want.pixel_height == 0) return;  // the panel has no text of its own
  // The panel's controls take their fonts when the notice is first shown.
  ShowAndActivate(form);
  form.Button2Click();
  EXPECT_EQ(control->font().pixelSize(), want.pixel_height);
  EXPECT_EQ(control->font().bold(), want.bold);
  // "隶书" is not on Linux; its stand-in must be what the font resolves to.
  EXPECT_EQ(QFontInfo(control->font()).family(), QStringLiteral("AR PL UKai CN"));
  const auto role = qobject_cast<QPushButton*>(control) ? QPalette::ButtonText : QPalette::Text;
  EXPECT_EQ(control->palette().color(role), want.color);
}

const QColor kRed(255, 0, 0), kGreen(0, 128, 0), kBlue(0, 0, 255);

INSTANTIATE_TEST_SUITE_P(
    Table, WelcomeLayoutTest,
    ::testing::Values(Control{"Memo1", {16, 40, 529, 177}, 31, true, kRed, false, true},
                      Control{"Button1", {464, 264, 97, 49}, 23, false, kGreen, true, true},
                      Control{"Panel1", {16, 8, 441, 313}, 0, false, {}, false, false},
                      Control{"Edit1", {120, 16, 177, 32}, 29, true, kRed, false, true},
                      Control{"Memo2", {1, 56, 439, 256}, 21, true, kBlue, true, true},
                      Control{"Button2", {288, 264, 129, 49}, 23, false, kGreen, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WelcomeTest, WindowSettingsAndTexts) {
  TForm1& form = Create();
  EXPECT_EQ(form.windowTitle(), QString::fromUtf8("等级考试"));
  EXPECT_EQ(form.size(), QSize(562, 329));
  EXPECT_EQ(form.Edit1->parentWidget(), form.Panel1);
  EXPECT_EQ(form.Memo2->parentWidget(), form.Panel1);
  EXPECT_TRUE(form.Memo1->isReadOnly());
  EXPECT_FALSE(form.Memo2->isReadOnly());
  EXPECT_FALSE(form.Edit1->isReadOnly());
  EXPECT_FALSE(form.Edit1->hasFrame());
  for (auto* memo : {form.Memo1, form.Memo2}) {
    EXPECT_EQ(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  }
  EXPECT_EQ(form.Memo1->palette().color(QPalette::Base), QColor(200, 200, 200));
  EXPECT_EQ(form.Edit1->palette().color(QPalette::Base), QColor(212, 208, 200));
  EXPECT_EQ(form.Button1->text(), QString::fromUtf8("登 录"));
  EXPECT_EQ(form.Button2->text(), QString::fromUtf8("考试须知"));
  EXPECT_EQ(form.Memo1->toPlainText(),
            QString::fromUtf8("\n  Velmora普通高校计算机等级考试\n\n            (二级)"));
  // The notice panel's texts are there once it shows.
  ShowAndActivate(form);
  form.Button2Click();
  EXPECT_EQ(form.Edit1->text(), QString::fromUtf8("考 试 须 知"));
  const QStringList notice = form.Memo2->toPlainText().split('\n');
  ASSERT_EQ(notice.size(), 11);
  EXPECT_EQ(notice[0], QString());
  EXPECT_EQ(notice[9], QString::fromUtf8(" 4. 认真阅读本须知后，请单击“登录”"));
  EXPECT_EQ(notice[10], QString::fromUtf8("    按钮。"));
  EXPECT_EQ(QFontInfo(form.font()).family(), QStringLiteral("DejaVu Sans"));
  EXPECT_EQ(form.font().pixelSize(), 11);
}

TEST_F(WelcomeTest, TabOrderRunsButton1Memo2Button2) {
  TForm1& form = Create();
  form.Button2Click();  // Memo2 is on the panel, shown only in the notice view
  EXPECT_EQ(form.Button1->nextInFocusChain(), form.Panel1);
  std::vector<QWidget*> stops;
  QWidget* w = form.Button1;
  do {
    if (w->focusPolicy() & Qt::TabFocus && w->isVisibleTo(&form)) stops.push_back(w);
    w = w->nextInFocusChain();
  } while (w != form.Button1);
  EXPECT_EQ(stops, (std::vector<QWidget*>{form.Button1, form.Memo2}));
}

TEST_F(WelcomeTest, FirstFocusIsOnButton1AndEnterOpensTheLoginDialog) {
  TForm1& form = Create();
  ShowAndActivate(form);
  EXPECT_EQ(QApplication::focusWidget(), form.Button1);
  for (const auto key : {Qt::Key_Return, Qt::Key_Space}) {
    bool shown = false;
    WhenModalShows([&](QWidget& modal) {
      shown = &modal == dialog_;
      modal.close();
    });
    QTest::keyClick(form.Button1, key);
    EXPECT_TRUE(shown) << key;
    EXPECT_FALSE(dialog_->isVisible());
  }
}

TEST_F(WelcomeTest, NoticeViewHidesTheBannerAndFocusesButton1) {
  TForm1& form = Create();
  ShowAndActivate(form);
  QTest::mouseClick(form.Button2, Qt::LeftButton);
  EXPECT_FALSE(form.Memo1->isVisible());
  EXPECT_FALSE(form.Button2->isVisible());
  EXPECT_TRUE(form.Panel1->isVisible());
  EXPECT_TRUE(form.Edit1->isVisible());
  EXPECT_TRUE(form.Memo2->isVisible());
  EXPECT_TRUE(form.Button1->isVisible());
  EXPECT_EQ(QApplication::focusWidget(), form.Button1);
}

// The notice's heading and text box take typing, as every edit does, but a key held with
// Alt types nothing in them: it is a command for the window system.
TEST_F(WelcomeTest, NoticeFieldsTypeNothingForAKeyHeldWithAlt) {
  TForm1& form = Create();
  ShowAndActivate(form);
  QTest::mouseClick(form.Button2, Qt::LeftButton);
  const QString heading = form.Edit1->text();
  const QString notice = form.Memo2->toPlainText();
  for (QWidget* field : std::initializer_list<QWidget*>{form.Edit1, form.Memo2}) {
    field->setFocus();
    for (const auto& [key, text] :
         {std::pair{Qt::Key_A, "a"}, std::pair{Qt::Key_1, "1"}, std::pair{Qt::Key_Minus, "-"}}) {
      QKeyEvent press(QEvent::KeyPress, key, Qt::AltModifier, QString::fromLatin1(text));
      QApplication::sendEvent(field, &press);
    }
  }
  EXPECT_EQ(form.Edit1->text(), heading);
  EXPECT_EQ(form.Memo2->toPlainText(), notice);
  // Without Alt the same key does type.
  QKeyEvent plain(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
  QApplication::sendEvent(form.Memo2, &plain);
  EXPECT_NE(form.Memo2->toPlainText(), notice);
}

TEST_F(WelcomeTest, CreationPlacesTheRunTagAndSetsTheTitle) {
  Create();
  EXPECT_EQ(app_.Title(), Cp936Literal("上机考试"));
  EXPECT_EQ(test_support::ReadHostFile(Tag()), "Torvane KAM\r\n");
}

TEST_F(WelcomeTest, RunTagPresentEndsTheProcessAndLeavesTheTag) {
  test_support::WriteHostFile(Tag(), "x");
  EXPECT_THROW(Create(), ProcessEnded);
  EXPECT_EQ(test_support::ReadHostFile(Tag()), "x");
  EXPECT_EQ(std::distance(fs::directory_iterator(drive_.path()), fs::directory_iterator()), 1);
}

// Two copies started together both find no tag; the one whose exclusive create comes
// second ends as though it had found the tag: no window, no box, the other's tag kept.
TEST_F(WelcomeTest, TagPlacedMeanwhileByAnotherCopyEndsTheProcessWithoutABox) {
  using test_support::FaultOp;
  using test_support::Interruption;
  test_support::FaultyFileServices racing(
      *files_, {}, Interruption{FaultOp::kCreate, 1, Interruption::When::kBefore, [this] {
                                  test_support::WriteHostFile(Tag(), "Torvane KAM\r\n");
                                }});
  // An error box would wait for its OK: close it, and fail, rather than hang.
  QTimer::singleShot(5000, [] {
    if (QWidget* box = QApplication::activeModalWidget()) {
      ADD_FAILURE() << "a box showed";
      box->close();
    }
  });
  EXPECT_THROW(app_.CreateForm<TForm1>(racing), ProcessEnded);
  EXPECT_EQ(test_support::ReadHostFile(Tag()), "Torvane KAM\r\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(drive_.path()), fs::directory_iterator()), 1);
}

TEST_F(WelcomeTest, NoDiskEndsTheProcess) {
  files_ = test_support::FileServicesOn(drive_.path() / "absent");
  EXPECT_THROW(Create(), ProcessEnded);
  EXPECT_FALSE(fs::exists(drive_.path() / "absent"));
}

std::string WholeRecord() { return disk::LoginRecordBytes("0123456789", "LI", "VB1"); }

TEST_F(WelcomeTest, LoginRecordPresentClosesOnFirstActivationAndRemovesTheTag) {
  fs::create_directory(drive_.path() / "Source");
  test_support::WriteHostFile(drive_.path() / "Source" / "test20.nam", WholeRecord());
  TForm1& form = Create();
  ASSERT_TRUE(fs::exists(Tag()));
  app_.Run();  // returns only once the window has closed
  EXPECT_FALSE(form.isVisible());
  EXPECT_FALSE(fs::exists(Tag()));
}

// What a login cut short leaves under the record's name does not decode, and is no login:
// the window stays so that the candidate can log in.
class InterruptedRecordTest
    : public WelcomeTest,
      public ::testing::WithParamInterface<std::pair<const char*, std::string>> {};

TEST_P(InterruptedRecordTest, WindowStaysWithItsTag) {
  fs::create_directory(drive_.path() / "Source");
  test_support::WriteHostFile(drive_.path() / "Source" / "test20.nam", GetParam().second);
  TForm1& form = Create();
  ShowAndActivate(form);
  QCoreApplication::processEvents();
  EXPECT_TRUE(form.isVisible());
  EXPECT_TRUE(fs::exists(Tag()));
  form.close();
}

INSTANTIATE_TEST_SUITE_P(
    Leftovers, InterruptedRecordTest,
    ::testing::Values(std::pair<const char*, std::string>{"Empty", ""},
                      std::pair<const char*, std::string>{"CutShort", WholeRecord().substr(0, 28)},
                      std::pair<const char*, std::string>{"CellAfterIt",
                                                          WholeRecord() + std::string(4, '\0')}),
    [](const auto& info) { return std::string(info.param.first); });

TEST_F(WelcomeTest, ClosingTheWindowRemovesTheTagAndEndsTheLoop) {
  TForm1& form = Create();
  Later([&form] { form.close(); });
  app_.Run();
  EXPECT_FALSE(fs::exists(Tag()));
}

}  // namespace
