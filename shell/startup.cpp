#include "shell/startup.h"

#include <cstdio>
#include <cstdlib>

#include "disk/exam_disk.h"
#include "login/login_dialog.h"
#include "platform/companion.h"
#include "platform/drive.h"
#include "platform/ui/application.h"
#include "platform/ui/font_config.h"
#include "shell/welcome_form.h"

namespace shell {

namespace {

enum class Companion { kNoDisplay, kAbsent, kHandedOff };

// Before any Qt object exists: a running companion gets the hand-off message, posted
// without waiting, and this program ends without a window or a look at the disk. A
// display that fails or stops answering during the lookup is no display: the
// application object could not use it either.
Companion HandOffToCompanion() {
  const auto windows = platform::ConnectWindowServices();
  if (!windows->Connected()) return Companion::kNoDisplay;
  const auto companion = windows->FindWindowByClass(kCompanionClass);
  if (!companion) return windows->Connected() ? Companion::kAbsent : Companion::kNoDisplay;
  windows->PostWindowMessage(*companion, kHandOffMessage, 0, 0);
  return Companion::kHandedOff;
}

void ReportNoDisplay() {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') {
    std::fprintf(stderr, "exam-login: cannot open display (DISPLAY is not set)\n");
  } else {
    std::fprintf(stderr, "exam-login: cannot open display \"%s\"\n", display);
  }
}

}  // namespace

int RunExamLogin(int& argc, char** argv) {
  switch (HandOffToCompanion()) {
    case Companion::kHandedOff:
      return 0;
    case Companion::kNoDisplay:
      // Nothing could be shown; the disk is left as it is.
      ReportNoDisplay();
      return 1;
    case Companion::kAbsent:
      break;
  }

  // The file services outlive the application object, whose forms use them.
  const auto fs = platform::MakeFileServices(platform::DriveA::FromEnvironment());
  // The welcome window's start conditions, asked before paying for the application
  // object and its windows: with a run tag, or else without a disk, the program ends
  // here as FormCreate would end it, silently. FormCreate asks again, as the disk may
  // change in between.
  if (disk::RunTagExists(*fs)) return 0;
  if (!disk::ExamDiskPresent(*fs)) return 0;

  platform::ui::Application app(argc, argv, platform::ui::ProgramFontConfig());
  // FormCreate may end the process here, silently.
  auto& welcome = app.CreateForm<TForm1>(*fs);
  auto& login_dialog = app.CreateForm<login::TForm2>(*fs);
  welcome.SetLoginDialog(login_dialog);
  app.Run();
  return 0;
}

}  // namespace shell
