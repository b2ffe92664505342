// The window library's order of events: modal showing, closing, activation, the guard.

#include "platform/ui/form.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <algorithm>
#include <string>
#include <vector>

#include "platform/cp936.h"
#include "platform/program_error.h"
#include "platform/ui/controls.h"
#include "platform/ui/message_box.h"
#include "test_support/ui_fixture.h"

namespace {

using platform::Cp936Literal;
using ui_test::UiTest;

using Log = std::vector<std::string>;

class LoggingForm : public platform::ui::Form {
 public:
  LoggingForm(platform::ui::Application& app, Log& log, std::string name)
      : Form(app), log_(log), name_(std::move(name)) {
    SetOuterSize(300, 200);
  }
  int activations = 0;

 protected:
  void FormCreate() override { log_.push_back(name_ + ".create"); }
  void FormActivate() override {
    ++activations;
    log_.push_back(name_ + ".activate");
  }
  void FormClose() override { log_.push_back(name_ + ".close"); }

 private:
  Log& log_;
  std::string name_;
};

class FormTest : public UiTest {
 protected:
  // When activation comes is the window system's affair; the tests here are about the rest.
  void DropActivations() {
    std::erase_if(log_, [](const std::string& entry) { return entry.ends_with(".activate"); });
  }

  Log log_;
  LoggingForm& main_ = app_.CreateForm<LoggingForm>(log_, "main");
  LoggingForm& dialog_ = app_.CreateForm<LoggingForm>(log_, "dialog");
};

TEST_F(FormTest, CreationRunsFormCreateAndTheFirstFormIsMain) {
  EXPECT_EQ(log_, (Log{"main.create", "dialog.create"}));
  EXPECT_EQ(app_.MainForm(), &main_);
  EXPECT_FALSE(main_.isVisible());
  EXPECT_FALSE(dialog_.isVisible());
  EXPECT_EQ(main_.size(), QSize(292, 173));
  // A caption and the close command (without which some window managers drop Alt+F4),
  // but no minimise or maximise; that the window manager is asked for no window menu is
  // for the process tests to see, in the MWM hints.
  const auto flags = main_.windowFlags();
  EXPECT_TRUE(flags & Qt::WindowTitleHint);
  EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
}

TEST_F(FormTest, ClosingAModalFormEndsItsShowingAfterTheHandler) {
  Later(main_.Handler([this] {
    Later(dialog_.Handler([this] {
      log_.push_back("handler.start");
      dialog_.Close();
      log_.push_back("handler.end");
    }));
    dialog_.ShowModal();
    log_.push_back("shown");
    EXPECT_FALSE(dialog_.isVisible());
    EXPECT_FALSE(dialog_.ShowingModally());
    main_.Close();
  }));
  app_.Run();
  DropActivations();
  EXPECT_EQ(log_, (Log{"main.create", "dialog.create", "handler.start", "handler.end",
                       "dialog.close", "shown", "main.close"}));
}

TEST_F(FormTest, ClosingTheMainFormInsideAModalShowingEndsBothAfterTheHandler) {
  Later([this] {
    Later(dialog_.Handler([this] {
      dialog_.Close();
      main_.Close();  // its FormClose at once; the loops end afterwards
      log_.push_back("handler.end");
    }));
    dialog_.ShowModal();
    log_.push_back("shown");
  });
  app_.Run();
  DropActivations();
  EXPECT_EQ(log_, (Log{"main.create", "dialog.create", "main.close", "handler.end", "dialog.close",
                       "shown"}));
  EXPECT_FALSE(main_.isVisible());
}

TEST_F(FormTest, WindowSystemCloseRequestClosesTheMainForm) {
  // QWidget::close() is what a WM_DELETE_WINDOW or Alt+F4 arrives as.
  Later([this] { main_.close(); });
  app_.Run();
  DropActivations();
  EXPECT_EQ(log_.back(), "main.close");
  EXPECT_EQ(std::count(log_.begin(), log_.end(), "main.close"), 1);
  EXPECT_FALSE(main_.isVisible());
}

TEST_F(FormTest, WindowSystemCloseRequestOnAModalFormEndsItsShowing) {
  Later(main_.Handler([this] {
    Later([this] { dialog_.close(); });
    dialog_.ShowModal();
    log_.push_back("shown");
    main_.Close();
  }));
  app_.Run();
  const auto close = std::find(log_.begin(), log_.end(), "dialog.close");
  ASSERT_NE(close, log_.end());
  EXPECT_EQ(*(close + 1), "shown");
}

TEST_F(FormTest, ActivationRunsOncePerRun) {
  Later(main_.Handler([this] {
    WhenModalShows([](QWidget& box) { QTest::keyClick(&box, Qt::Key_Escape); });
    platform::ui::ShowMessage(app_, "one");
    Later([this] { main_.Close(); });
  }));
  app_.Run();
  EXPECT_EQ(main_.activations, 1);
}

TEST_F(FormTest, GuardShowsTheErrorBoxAndTheLoopGoesOn) {
  app_.SetTitle(Cp936Literal("上机考试"));
  std::vector<std::pair<QString, QString>> boxes;  // caption, text
  const auto answer = [&boxes](QWidget& modal) {
    auto* box = qobject_cast<QMessageBox*>(&modal);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->icon(), QMessageBox::Critical);
    EXPECT_EQ(box->buttons().size(), 1);
    boxes.emplace_back(box->windowTitle(), box->text());
    box->button(QMessageBox::Ok)->click();
  };
  bool after = false;
  Later([&] {
    WhenModalShows(answer);
    main_.Handler([] { throw platform::ProgramError("Disk full"); })();
    WhenModalShows(answer);
    main_.Handler([] { throw std::runtime_error("std::bad_alloc"); })();
    after = true;
    main_.Close();
  });
  app_.Run();
  EXPECT_TRUE(after);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].first, QString::fromUtf8("上机考试"));
  EXPECT_EQ(boxes[0].second, QStringLiteral("Disk full."));
  EXPECT_EQ(boxes[1].second, QStringLiteral("std::bad_alloc."));
}

TEST_F(FormTest, AnErrorInFormCreateIsReportedAndCreationGoesOn) {
  class FailingForm : public platform::ui::Form {
   public:
    using Form::Form;

   protected:
    void FormCreate() override { throw platform::ProgramError("I/O error 19"); }
  };
  QString text;
  WhenModalShows([&text](QWidget& modal) {
    auto& box = dynamic_cast<QMessageBox&>(modal);
    text = box.text();
    box.button(QMessageBox::Ok)->click();
  });
  auto& form = app_.CreateForm<FailingForm>();
  EXPECT_EQ(text, QStringLiteral("I/O error 19."));
  EXPECT_FALSE(form.isVisible());
}

// A control hidden at start-up takes its font and text at its first showing, and only then:
// what the program sets on it afterwards stays when it is shown again.
TEST_F(FormTest, HiddenControlsSettleWhenFirstShown) {
  namespace ui = platform::ui;
  auto* panel = new QWidget(&main_);
  panel->hide();
  const QFont lishu = ui::MakeFont("隶书", 29, true);
  auto* edit =
      ui::MakeBorderlessEdit(*panel, Cp936Literal("考 试 须 知"), lishu, ui::Settle::kWhenShown);
  auto* memo = ui::MakeMemo(*panel, {Cp936Literal("考试"), "  1."}, ui::MakeFont("隶书", 21),
                            ui::Settle::kWhenShown);
  auto* label = new QLabel(QStringLiteral("x"), panel);
  ui::SetFont(*label, ui::MakeFont("宋体", 19), ui::Settle::kWhenShown);
  main_.show();
  EXPECT_EQ(edit->text(), QString());
  EXPECT_NE(edit->font().pixelSize(), 29);
  EXPECT_EQ(memo->toPlainText(), QString());
  EXPECT_NE(label->font().pixelSize(), 19);

  panel->show();
  EXPECT_EQ(edit->text(), QString::fromUtf8("考 试 须 知"));
  EXPECT_EQ(edit->font(), lishu);
  EXPECT_EQ(memo->toPlainText(), QString::fromUtf8("考试\n  1."));
  EXPECT_EQ(memo->font().pixelSize(), 21);
  for (QTextBlock block = memo->document()->begin(); block.isValid(); block = block.next()) {
    EXPECT_EQ(block.blockFormat().lineHeight(), 21);
  }
  EXPECT_EQ(label->font().family(), QString::fromUtf8("宋体"));

  edit->setFont(ui::MakeFont("MS Sans Serif", 11));
  edit->setText(QStringLiteral("typed"));
  panel->hide();
  panel->show();
  EXPECT_EQ(edit->font().pixelSize(), 11);
  EXPECT_EQ(edit->text(), QStringLiteral("typed"));
}

// On a control that is already showing, the settling is done at once.
TEST_F(FormTest, ShowingControlSettlesAtOnce) {
  namespace ui = platform::ui;
  main_.show();
  auto* label = new QLabel(QStringLiteral("x"), &main_);
  label->show();
  ui::SetFont(*label, ui::MakeFont("宋体", 19), ui::Settle::kWhenShown);
  EXPECT_EQ(label->font().pixelSize(), 19);
}

class MessageBoxTest : public UiTest, public ::testing::WithParamInterface<Qt::Key> {};

TEST_P(MessageBoxTest, OneOkButtonThatEnterAndEscDismiss) {
  app_.SetTitle(Cp936Literal("上机考试"));
  // Long enough to wrap at half the screen's width.
  std::string text;
  for (int i = 0; i < 40; ++i) text += Cp936Literal("准考证号输入有误");
  bool dismissed = false;
  WhenModalShows([&](QWidget& box) {
    EXPECT_EQ(box.windowTitle(), QString::fromUtf8("上机考试"));
    EXPECT_EQ(qobject_cast<QMessageBox*>(&box), nullptr);  // our own dialog, no icon
    const auto buttons = box.findChildren<QPushButton*>();
    ASSERT_EQ(buttons.size(), 1);
    EXPECT_EQ(buttons[0]->text(), QStringLiteral("OK"));
    EXPECT_TRUE(buttons[0]->isDefault());
    const auto labels = box.findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 1);
    const QRect screen = box.screen()->geometry();
    EXPECT_LE(labels[0]->width(), screen.width() / 2 + 1);
    EXPECT_GT(labels[0]->height(), 3 * labels[0]->fontMetrics().height());
    // Centred by the frame the window system told before the box showed: none here (Qt's
    // offscreen platform frames a window only once it shows); the process tests see the
    // window managers' frames.
    EXPECT_NEAR(box.geometry().center().x(), screen.center().x(), 1);
    EXPECT_NEAR(box.geometry().center().y(), screen.center().y(), 1);
    QTest::keyClick(&box, GetParam());
    dismissed = !box.isVisible();
  });
  platform::ui::ShowMessage(app_, text);
  EXPECT_TRUE(dismissed);
}

INSTANTIATE_TEST_SUITE_P(Keys, MessageBoxTest,
                         ::testing::Values(Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape));

}  // namespace
