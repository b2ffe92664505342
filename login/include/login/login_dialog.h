#pragma once

#include "platform/file_services.h"
#include "platform/ui/form.h"

namespace login {

// The login dialog, shown modally by the welcome window.
class TForm2 : public platform::ui::Form {
 public:
  TForm2(platform::ui::Application& app, platform::FileServices& fs);

 protected:
  void FormClose() override;

 private:
  platform::FileServices& fs_;
};

}  // namespace login
