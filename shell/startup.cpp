#include "shell/startup.h"

#include "disk/exam_disk.h"
#include "login/login_dialog.h"
#include "platform/companion.h"
#include "platform/drive.h"
#include "platform/ui/application.h"
#include "shell/welcome_form.h"

namespace shell {

namespace {

// Before any Qt object exists: a running companion gets the hand-off message, posted
// without waiting, and this program ends without a window or a look at the disk.
bool HandedOffToCompanion() {
  const auto windows = platform::ConnectWindowServices();
  const auto companion = windows->FindWindowByClass(kCompanionClass);
  if (!companion) return false;
  windows->PostWindowMessage(*companion, kHandOffMessage, 0, 0);
  return true;
}

}  // namespace

int RunExamLogin(int& argc, char** argv) {
  if (HandedOffToCompanion()) return 0;

  // The file services outlive the application object, whose forms use them.
  const auto fs = platform::MakeFileServices(platform::DriveA::FromEnvironment());
  // The welcome window's start conditions, asked before paying for the application
  // object and its windows: with a run tag, or else without a disk, the program ends
  // here as FormCreate would end it, silently. FormCreate asks again, as the disk may
  // change in between.
  if (disk::RunTagExists(*fs)) return 0;
  if (!disk::ExamDiskPresent(*fs)) return 0;

  platform::ui::Application app(argc, argv);
  // FormCreate may end the process here, silently.
  auto& welcome = app.CreateForm<TForm1>(*fs);
  auto& login_dialog = app.CreateForm<login::TForm2>(*fs);
  welcome.SetLoginDialog(login_dialog);
  app.Run();
  return 0;
}

}  // namespace shell
