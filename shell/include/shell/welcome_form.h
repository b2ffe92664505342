#pragma once

#include "platform/file_services.h"
#include "platform/ui/form.h"

class QFrame;
class QLineEdit;
class QTextEdit;
class QPushButton;

namespace shell {

// The welcome window, the application's main form: the banner, the exam notice on
// request, and the button that opens the login dialog. Its creation guards the start of
// a run on the exam disk and places the run tag; its closing removes the tag.
class TForm1 : public platform::ui::Form {
  Q_OBJECT

 public:
  TForm1(platform::ui::Application& app, platform::FileServices& fs);

  // The login dialog that Button1 shows modally; created right after this form.
  void SetLoginDialog(platform::ui::Form& dialog) { login_dialog_ = &dialog; }

  QTextEdit* Memo1;
  QPushButton* Button1;
  QFrame* Panel1;
  QLineEdit* Edit1;
  QTextEdit* Memo2;
  QPushButton* Button2;

  void Button1Click();
  void Button2Click();

 protected:
  void FormCreate() override;
  void FormActivate() override;
  void FormClose() override;

 private:
  platform::FileServices& fs_;
  platform::ui::Form* login_dialog_ = nullptr;
};

}  // namespace shell
