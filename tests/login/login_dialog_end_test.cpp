// Confirmations that end the run: the main form closes and the application's loops are
// told to end, which holds for the rest of the process. Each test therefore makes the
// main form of its own run and must run in a process of its own, as ctest runs every
// test; by hand, pick one with --gtest_filter.
#include <gtest/gtest.h>

#include <QApplication>
#include <QInputMethodEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "disk/exam_disk.h"
#include "disk/record_layout.h"
#include "login/login_dialog.h"
#include "login/messages.h"
#include "platform/ui/application.h"
#include "platform/ui/form.h"
#include "platform/ui/line_edit.h"
#include "test_support/dialog_fixture.h"
#include "test_support/drives.h"
#include "test_support/faulty_file_services.h"

namespace {

using dialog_test::Type;
using dialog_test::Utf8;

using Log = std::vector<std::string>;

// The welcome window as far as the dialog sees it: the main form, whose closing is
// noted together with whether the run tag was still there.
class MainForm : public platform::ui::Form {
 public:
  MainForm(platform::ui::Application& app, Log& log, platform::FileServices& fs)
      : Form(app), log_(log), fs_(fs) {}

 protected:
  void FormClose() override {
    log_.push_back(disk::RunTagExists(fs_) ? "Form1.FormClose tag" : "Form1.FormClose");
  }

 private:
  Log& log_;
  platform::FileServices& fs_;
};

class Dialog : public login::TForm2 {
 public:
  Dialog(platform::ui::Application& app, platform::FileServices& fs, Log& log)
      : TForm2(app, fs), log_(log), fs_(fs) {}

 protected:
  void FormClose() override {
    log_.push_back(disk::RunTagExists(fs_) ? "Form2.FormClose tag" : "Form2.FormClose");
    TForm2::FormClose();
  }

 private:
  Log& log_;
  platform::FileServices& fs_;
};

// A run on the given drive: the main form shown, the dialog shown modally from it. The
// file services may fail one call.
class ExamRun {
 public:
  explicit ExamRun(const std::filesystem::path& drive,
                   std::optional<test_support::Fault> fault = std::nullopt)
      : real_fs_(test_support::FileServicesOn(drive)),
        fs_(std::make_unique<test_support::FaultyFileServices>(*real_fs_, fault)),
        main_(dialog_test::App().CreateForm<MainForm>(log_, *fs_)),
        dialog_(dialog_test::App(), *fs_, log_) {
    EXPECT_EQ(disk::PlaceRunTag(*fs_), disk::TagPlacement::kPlaced);
    main_.show();
  }

  // Shows the dialog modally and runs steps inside its showing, one after another.
  void ShowDialog(std::vector<std::function<void(Dialog&)>> steps) {
    QTimer::singleShot(0, [this, steps] {
      for (const auto& step : steps) {
        step(dialog_);
        dialog_test::Settle();
      }
    });
    dialog_.ShowModal();
  }

  static void Confirm(Dialog& d) {
    d.Button1->setFocus();
    QTest::keyClick(d.Button1, Qt::Key_Return);
  }

  static void TypeEntries(Dialog& d) {
    d.Edit1->setFocus();
    Type(d.Edit1, "1234567890");
    Type(d.Edit2, "1234567890");
    // The name as an input method commits it, blanks around and inside.
    d.Edit3->setFocus();
    QInputMethodEvent commit;
    commit.setCommitString(QString::fromUtf8(" 张 三 "));
    QApplication::sendEvent(d.Edit3, &commit);
    Type(d.Edit4, "java2");
  }

  platform::FileServices& fs() { return *fs_; }
  Dialog& dialog() { return dialog_; }
  MainForm& main() { return main_; }
  const Log& log() const { return log_; }
  dialog_test::BoxWatcher& boxes() { return boxes_; }

 private:
  Log log_;
  std::unique_ptr<platform::FileServices> real_fs_;
  std::unique_ptr<platform::FileServices> fs_;
  MainForm& main_;
  Dialog dialog_;
  dialog_test::BoxWatcher boxes_;
};

// The record as the dialog must write it for ExamRun::TypeEntries.
std::string ExpectedRecord() {
  return disk::LoginRecordBytes("1234567890", " \xD5\xC5 \xC8\xFD ", "JAVA2");
}

std::filesystem::path RecordFile(const std::filesystem::path& drive) {
  return drive / "Source" / "test20.nam";
}

TEST(Confirmation, WritesTheRecordThenClosesTheMainFormAndTheDialog) {
  test_support::TempDir drive;
  ExamRun run(drive.path());
  run.ShowDialog({ExamRun::TypeEntries, ExamRun::Confirm});
  EXPECT_EQ(run.boxes().texts(), std::vector<std::string>{Utf8(login::MsgLoginDone())});
  EXPECT_EQ(test_support::ReadHostFile(RecordFile(drive.path())), ExpectedRecord());
  // The run tag went before either closing; the main form closed inside the handler,
  // the dialog once its showing had ended.
  EXPECT_EQ(run.log(), (Log{"Form1.FormClose", "Form2.FormClose"}));
  EXPECT_FALSE(run.dialog().isVisible());
  EXPECT_FALSE(run.main().isVisible());
  EXPECT_FALSE(disk::RunTagExists(run.fs()));
}

TEST(Confirmation, NoDiskShowsItsMessageAndEndsWithoutARecord) {
  test_support::TempDir parent;
  const std::filesystem::path drive = parent.path() / "a";
  std::filesystem::create_directory(drive);
  ExamRun run(drive);
  run.ShowDialog({ExamRun::TypeEntries, [&](Dialog& d) {
                    std::filesystem::remove_all(drive);
                    ExamRun::Confirm(d);
                  }});
  EXPECT_EQ(run.boxes().texts(), std::vector<std::string>{Utf8(login::MsgNoDisk())});
  EXPECT_FALSE(std::filesystem::exists(drive));
  EXPECT_EQ(run.log(), (Log{"Form1.FormClose", "Form2.FormClose"}));
  EXPECT_FALSE(run.main().isVisible());
}

// A disk fault at confirmation: the error box, the dialog open with its entries, the run
// tag still there and no record; once the fault is cleared a second confirmation writes
// the whole record and ends the run. A fault of the kernel's is made on the mount; one it
// cannot be made to give (a refused flush or rename) is injected into one call.
struct Fault {
  const char* what;
  bool with_folder;  // A:\Source there beforehand
  const char* error_text;
  std::function<void(test_support::ScratchMount&)> make;
  std::function<void(test_support::ScratchMount&)> clear;
  std::optional<test_support::Fault> injected = std::nullopt;
};

void PrintTo(const Fault& f, std::ostream* os) { *os << f.what; }

class FaultAtConfirmation : public testing::TestWithParam<Fault> {};

TEST_P(FaultAtConfirmation, ReportsItAndAllowsARetry) {
  const Fault& fault = GetParam();
  auto mount = test_support::ScratchMount::Tmpfs(64 * 1024);
  if (fault.with_folder) std::filesystem::create_directory(mount->path() / "Source");
  ExamRun run(mount->path(), fault.injected);
  run.ShowDialog({ExamRun::TypeEntries,
                  [&](Dialog& d) {
                    fault.make(*mount);
                    ExamRun::Confirm(d);
                  },
                  [&](Dialog& d) {
                    EXPECT_TRUE(d.isVisible());
                    EXPECT_EQ(d.Edit3->text(), QString::fromUtf8(" 张 三 "));
                    EXPECT_TRUE(disk::RunTagExists(run.fs()));
                    EXPECT_FALSE(std::filesystem::exists(RecordFile(mount->path())));
                    EXPECT_FALSE(std::filesystem::exists(mount->path() / "Source/~TEST20.TMP"));
                    EXPECT_TRUE(run.log().empty());
                    fault.clear(*mount);
                    ExamRun::Confirm(d);
                  }});
  ASSERT_EQ(run.boxes().boxes().size(), 2u);
  EXPECT_EQ(run.boxes().boxes()[0].kind, "error");
  EXPECT_EQ(run.boxes().boxes()[0].title, "上机考试");
  EXPECT_EQ(run.boxes().boxes()[0].text, fault.error_text);
  EXPECT_EQ(run.boxes().boxes()[1].text, Utf8(login::MsgLoginDone()));
  EXPECT_EQ(test_support::ReadHostFile(RecordFile(mount->path())), ExpectedRecord());
  EXPECT_EQ(run.log(), (Log{"Form1.FormClose", "Form2.FormClose"}));
}

void FillUp(test_support::ScratchMount& m) {
  std::ofstream filler(m.path() / "filler", std::ios::binary);
  const std::string block(4096, 'x');
  while (filler.write(block.data(), block.size())) {
  }
}

void ReadOnly(test_support::ScratchMount& m) { m.RemountReadOnly(); }
void ReadWrite(test_support::ScratchMount& m) { m.RemountReadWrite(); }
void Nothing(test_support::ScratchMount&) {}

INSTANTIATE_TEST_SUITE_P(
    Faults, FaultAtConfirmation,
    testing::Values(
        Fault{"write protected", true, "I/O error 19.", ReadOnly, ReadWrite},
        Fault{"write protected, no folder", false, "Cannot create A:\\Source.", ReadOnly,
              ReadWrite},
        Fault{"disk full", false, "I/O error 112.", FillUp,
              [](test_support::ScratchMount& m) { std::filesystem::remove(m.path() / "filler"); }},
        Fault{"flush refused", true, "I/O error 21.", Nothing, Nothing,
              test_support::Fault{test_support::FaultOp::kFlush, 1, platform::WinError{21}}},
        Fault{"rename refused", false, "I/O error 112.", Nothing, Nothing,
              test_support::Fault{test_support::FaultOp::kMove, 1, platform::WinError{112}}}));

}  // namespace
