#include "shell/welcome_form.h"

#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>

#include "disk/exam_disk.h"
#include "platform/cp936.h"
#include "platform/ui/application.h"
#include "platform/ui/controls.h"
#include "shell/welcome_texts.h"

namespace shell {

namespace {

using platform::Cp936Literal;
namespace ui = platform::ui;

constexpr const char* kLishu = "隶书";

}  // namespace

TForm1::TForm1(ui::Application& app, platform::FileServices& fs) : Form(app), fs_(fs) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(ui::FixedCaption("等级考试"));
  SetOuterSize(570, 356);
  SetScreenCentered(true);

  Memo1 = ui::MakeMemo(*this, BannerLines(), ui::MakeFont(kLishu, 31, true));
  ui::SetBounds(*Memo1, 16, 40, 529, 177);
  Memo1->setReadOnly(true);
  ui::SetTabStop(*Memo1, false);
  ui::SetTextColor(*Memo1, ui::kRed);
  ui::SetFieldColor(*Memo1, ui::kScrollBarColor);

  Button1 = ui::MakeButton(*this, ui::FixedCaption("登 录"), ui::MakeFont(kLishu, 23));
  ui::SetBounds(*Button1, 464, 264, 97, 49);
  ui::SetTextColor(*Button1, ui::kGreen);

  Panel1 = ui::MakeLoweredPanel(*this);
  ui::SetBounds(*Panel1, 16, 8, 441, 313);
  Panel1->hide();

  // Panel1 shows only with the notice: its controls take their fonts and texts then.
  Edit1 = ui::MakeBorderlessEdit(*Panel1, Cp936Literal("考 试 须 知"),
                                 ui::MakeFont(kLishu, 29, true), ui::Settle::kWhenShown);
  ui::SetBounds(*Edit1, 120, 16, 177, 32);
  ui::SetTabStop(*Edit1, false);
  Edit1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  ui::SetTextColor(*Edit1, ui::kRed);
  ui::SetFieldColor(*Edit1, ui::kActiveBorderColor);

  Memo2 =
      ui::MakeMemo(*Panel1, NoticeLines(), ui::MakeFont(kLishu, 21, true), ui::Settle::kWhenShown);
  ui::SetBounds(*Memo2, 1, 56, 439, 256);
  ui::SetTextColor(*Memo2, ui::kBlue);

  Button2 = ui::MakeButton(*this, ui::FixedCaption("考试须知"), ui::MakeFont(kLishu, 23));
  ui::SetBounds(*Button2, 288, 264, 129, 49);
  ui::SetTextColor(*Button2, ui::kGreen);

  Memo1->setObjectName(QStringLiteral("Memo1"));
  Button1->setObjectName(QStringLiteral("Button1"));
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Edit1->setObjectName(QStringLiteral("Edit1"));
  Memo2->setObjectName(QStringLiteral("Memo2"));
  Button2->setObjectName(QStringLiteral("Button2"));
  // The notice box is named by what it holds, as Button2 calls it.
  Memo2->setAccessibleName(ui::FixedCaption("考试须知"));

  // Memo1 (not a tab stop), Button1, Panel1 with Edit1 (not a tab stop) and Memo2, Button2.
  setTabOrder(Memo1, Button1);
  setTabOrder(Button1, Edit1);
  setTabOrder(Edit1, Memo2);
  setTabOrder(Memo2, Button2);
  // The first control in tab order that takes the focus.
  Button1->setFocus();

  connect(Button1, &QPushButton::clicked, this, Handler([this] { Button1Click(); }));
  connect(Button2, &QPushButton::clicked, this, Handler([this] { Button2Click(); }));
}

void TForm1::FormCreate() {
  App().SetTitle(Cp936Literal("上机考试"));
  // The run-tag test comes first; the disk test runs only when no tag was found.
  if (disk::RunTagExists(fs_)) App().Terminate();
  if (!disk::ExamDiskPresent(fs_)) App().Terminate();
  // A copy started at the same moment may have placed the tag since the test: it holds
  // the disk, and this copy ends as though it had found the tag.
  if (disk::PlaceRunTag(fs_) == disk::TagPlacement::kTakenByAnotherCopy) App().Terminate();
}

void TForm1::FormActivate() {
  if (disk::LoginRecordExists(fs_)) Close();
}

void TForm1::Button2Click() {
  Memo1->hide();
  Button2->hide();
  Panel1->show();
  Button1->setFocus();
}

void TForm1::Button1Click() {
  if (login_dialog_ != nullptr) login_dialog_->ShowModal();
}

// A tag that cannot be removed stays, as after a kill; staff clear it.
void TForm1::FormClose() { (void)disk::RemoveRunTag(fs_); }

}  // namespace shell
