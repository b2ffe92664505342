#pragma once

#include <string>

#include "platform/file_services.h"
#include "platform/ui/form.h"

class QLabel;
class QPushButton;

namespace platform::ui {
class LineEdit;
}

namespace login {

// The login dialog, shown modally by the welcome window. It guides the candidate field
// by field with Enter, checks the entries on code page 936 bytes, and on confirmation
// writes the login record, removes the run tag and closes itself and the main form.
// Its fields keep their texts, and the dialog its focused control, between showings.
class TForm2 : public platform::ui::Form {
  Q_OBJECT

 public:
  TForm2(platform::ui::Application& app, platform::FileServices& fs);

  QLabel* Label1;
  QLabel* Label2;
  QLabel* Label3;
  QLabel* Label4;
  platform::ui::LineEdit* Edit1;  // admission ticket number
  platform::ui::LineEdit* Edit2;  // the same number again
  platform::ui::LineEdit* Edit3;  // name
  platform::ui::LineEdit* Edit4;  // paper code
  QPushButton* Button1;           // confirm

 protected:
  void FormClose() override;

 private:
  void Edit1KeyPress(char& key);
  void Edit2KeyPress(char& key);
  void Edit2Exit();
  void Edit3KeyPress(char& key);
  void Edit4KeyPress(char& key);
  void Edit4Exit();
  void Button1Click();

  void TicketKeyPress(char& key, platform::ui::LineEdit& field, QWidget& next,
                      const std::string& length_message);
  void Show(const std::string& message);
  void Focus(QWidget* control);

  platform::FileServices& fs_;
};

}  // namespace login
