#include "login/login_dialog.h"

#include "disk/exam_disk.h"
#include "platform/cp936.h"
#include "platform/ui/controls.h"

namespace login {

TForm2::TForm2(platform::ui::Application& app, platform::FileServices& fs) : Form(app), fs_(fs) {
  setWindowTitle(platform::ui::FromCp936(platform::Cp936Literal("考生登录")));
  SetOuterSize(556, 450);
  SetScreenCentered(true);
}

void TForm2::FormClose() { disk::RemoveRunTag(fs_); }

}  // namespace login
