#include "login/login_dialog.h"

#include <QLabel>
#include <QPalette>
#include <QPushButton>

#include "disk/exam_disk.h"
#include "disk/login_record.h"
#include "login/entry_rules.h"
#include "login/messages.h"
#include "platform/ui/application.h"
#include "platform/ui/controls.h"
#include "platform/ui/line_edit.h"
#include "platform/ui/message_box.h"

namespace login {
namespace {

constexpr char kEnter = 13;
// The dialog is made hidden at start-up and may never be shown: its controls take their
// fonts when it first shows.
constexpr auto kAtShowing = platform::ui::Settle::kWhenShown;

QLabel* MakeLabel(QWidget& parent, const char* name, const char* utf8_caption, int left, int top) {
  auto* label = new QLabel(platform::ui::FixedCaption(utf8_caption), &parent);
  label->setObjectName(QLatin1String(name));
  platform::ui::SetBounds(*label, left, top, 114, 19);
  platform::ui::SetFont(*label, platform::ui::MakeFont("宋体", 19), kAtShowing);
  platform::ui::SetTextColor(*label, platform::ui::kBlue);
  return label;
}

// A field named by its label: a screen reader reads the label's caption as the field's
// name. The captions hold no "&", so the label shows as it did.
platform::ui::LineEdit* MakeEdit(QWidget& parent, const char* name, QLabel& label, int left,
                                 int top, int width) {
  auto* edit = new platform::ui::LineEdit(&parent);
  edit->setObjectName(QLatin1String(name));
  label.setBuddy(edit);
  platform::ui::SetBounds(*edit, left, top, width, 27);
  platform::ui::SetFont(*edit, platform::ui::MakeFont("宋体", 19), kAtShowing);
  return edit;
}

}  // namespace

TForm2::TForm2(platform::ui::Application& app, platform::FileServices& fs) : Form(app), fs_(fs) {
  setObjectName(QStringLiteral("Form2"));
  setWindowTitle(platform::ui::FixedCaption("考生登录"));
  SetOuterSize(556, 450);
  SetScreenCentered(true);

  Label1 = MakeLabel(*this, "Label1", "输入准考证号", 80, 72);
  Label2 = MakeLabel(*this, "Label2", "请再输入一次", 80, 128);
  Label3 = MakeLabel(*this, "Label3", "输入您的姓名", 80, 192);
  Label4 = MakeLabel(*this, "Label4", "输入试卷代号", 80, 256);

  // Created in tab order: Edit1, Edit2, Edit3, Edit4, Button1.
  Edit1 = MakeEdit(*this, "Edit1", *Label1, 216, 64, 233);
  Edit2 = MakeEdit(*this, "Edit2", *Label2, 216, 120, 233);
  Edit3 = MakeEdit(*this, "Edit3", *Label3, 216, 184, 121);
  Edit4 = MakeEdit(*this, "Edit4", *Label4, 216, 248, 121);
  Button1 = platform::ui::MakeButton(*this, platform::ui::FixedCaption("确  认"),
                                     platform::ui::MakeFont("隶书", 21, true), kAtShowing);
  Button1->setObjectName(QStringLiteral("Button1"));
  platform::ui::SetBounds(*Button1, 352, 296, 99, 41);
  QWidget::setTabOrder(Edit1, Edit2);
  QWidget::setTabOrder(Edit2, Edit3);
  QWidget::setTabOrder(Edit3, Edit4);
  QWidget::setTabOrder(Edit4, Button1);
  // The first showing starts in Edit1; later ones where the candidate left off, which
  // the window keeps as its focus widget while hidden.
  Edit1->setFocus();

  // Every hook runs inside the application's guard, as all handlers do.
  auto key_hook = [this](void (TForm2::*handler)(char&)) {
    return [this, handler](char& key) { App().Guard([&] { (this->*handler)(key); }); };
  };
  Edit1->SetKeyPressHook(key_hook(&TForm2::Edit1KeyPress));
  Edit2->SetKeyPressHook(key_hook(&TForm2::Edit2KeyPress));
  Edit3->SetKeyPressHook(key_hook(&TForm2::Edit3KeyPress));
  Edit4->SetKeyPressHook(key_hook(&TForm2::Edit4KeyPress));
  Edit2->SetExitHook(Handler([this] { Edit2Exit(); }));
  Edit4->SetExitHook(Handler([this] { Edit4Exit(); }));
  connect(Button1, &QPushButton::clicked, this, Handler([this] { Button1Click(); }));
}

void TForm2::Show(const std::string& message) { platform::ui::ShowMessage(App(), message); }

void TForm2::Focus(QWidget* control) { control->setFocus(Qt::OtherFocusReason); }

void TForm2::Edit1KeyPress(char& key) { TicketKeyPress(key, *Edit1, *Edit2, MsgTicketLength()); }

void TForm2::Edit2KeyPress(char& key) {
  TicketKeyPress(key, *Edit2, *Edit3, MsgTicketLengthShort());
}

// Enter moves on from a complete ticket field and otherwise sends the candidate back to
// it with its own length message; other keys pass only when a ticket may hold them.
void TForm2::TicketKeyPress(char& key, platform::ui::LineEdit& field, QWidget& next,
                            const std::string& length_message) {
  if (key == kEnter) {
    if (TicketComplete(field.TextCp936())) {
      Focus(&next);
    } else {
      Show(length_message);
      Focus(&field);
    }
  } else if (!TicketCharAllowed(key)) {
    key = 0;
  }
}

void TForm2::Edit2Exit() {
  if (Edit1->TextCp936() != Edit2->TextCp936()) {
    Show(MsgEntriesDiffer());
    Focus(Edit1);
  }
}

void TForm2::Edit3KeyPress(char& key) {
  if (key == kEnter) Focus(Edit4);
}

void TForm2::Edit4KeyPress(char& key) {
  if (key == kEnter) {
    Focus(Button1);
  } else if (!PaperCodeCharAllowed(key)) {
    key = 0;
  }
}

void TForm2::Edit4Exit() {
  if (!PaperCodeValid(Edit4->TextCp936())) {
    Show(MsgPaperCodeBad());
    Focus(Edit4);
  }
}

void TForm2::Button1Click() {
  if (!TicketsMatch(Edit1->TextCp936(), Edit2->TextCp936())) {
    Show(MsgTicketsDiffer());
    Focus(Edit1);
    return;
  }
  if (!NameGiven(Edit3->TextCp936())) {
    Show(MsgNoName());
    Focus(Edit3);
    return;
  }
  if (!PaperCodeValid(Edit4->TextCp936())) {
    Show(MsgPaperCodeBad());
    Focus(Edit4);
    return;
  }
  if (!disk::ExamDiskPresent(fs_)) {
    Show(MsgNoDisk());
  } else {
    // Read afresh: what the fields hold now, blanks and all, is what is written.
    disk::WriteLoginRecord(fs_, Edit1->TextCp936(), Edit3->TextCp936(), Edit4->TextCp936());
    Show(MsgLoginDone());
  }
  // A tag that cannot be removed stays, as after a kill; staff clear it.
  (void)disk::RemoveRunTag(fs_);
  Close();
  if (platform::ui::Form* main = App().MainForm(); main != nullptr && main != this) main->Close();
}

void TForm2::FormClose() { (void)disk::RemoveRunTag(fs_); }

}  // namespace login
