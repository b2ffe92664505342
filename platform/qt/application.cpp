#include "platform/ui/application.h"

#include <QApplication>
#include <QFont>
#include <QMessageBox>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "accessibility.h"
#include "centring.h"
#include "platform/error_box_text.h"
#include "platform/program_error.h"
#include "platform/ui/box_echo.h"
#include "platform/ui/controls.h"
#include "platform/ui/font_config.h"
#include "platform/ui/form.h"
#include "platform/ui/session_bus.h"

namespace platform::ui {

namespace {

// What the user set is kept; Qt reads an empty value as not set, and so does this.
void SetUnlessUserSet(const char* name, const char* value) {
  const char* current = std::getenv(name);
  if (current == nullptr || *current == '\0') ::setenv(name, value, 1);
}

}  // namespace

void SetDisplayEnvironment() {
  // X11 on every desktop, through XWayland on a Wayland session: the companion lookup
  // is X11's, and so must the windows be, for their class, centring and frames.
  SetUnlessUserSet("QT_QPA_PLATFORM", "xcb");
  // The forms are laid out in pixels and their fonts sized at 96 dpi, whatever scaling a
  // desktop leaves in the environment for its own programs: a scale factor would grow
  // every window and control, a font dpi (or Xft.dpi, which only the font dpi overrides)
  // every font sized in points.
  ::setenv("QT_ENABLE_HIGHDPI_SCALING", "0", 1);
  ::setenv("QT_FONT_DPI", "96", 1);
  for (const char* scale :
       {"QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_AUTO_SCREEN_SCALE_FACTOR"}) {
    ::unsetenv(scale);
  }
}

void InstallFontSubstitutions() {
  QFont::insertSubstitution(QString::fromUtf8("隶书"), QStringLiteral("AR PL UKai CN"));
  QFont::insertSubstitution(QString::fromUtf8("宋体"), QStringLiteral("AR PL UMing CN"));
  QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("DejaVu Sans"));
}

Application::Application(int& argc, char** argv, const std::filesystem::path& font_config)
    : centring_(std::make_unique<WindowCentring>()) {
  // Making the Qt application asks nothing of fontconfig; its fonts wait for the load.
  std::optional<FontConfigLoad> fonts;
  if (!font_config.empty()) fonts.emplace(font_config);
  SetDisplayEnvironment();
  // A session bus that takes the connection and never answers would hold Qt here for
  // minutes; like the display, it has 5 s to answer, or the program goes without it.
  SettleSessionBus(std::chrono::steady_clock::now() + std::chrono::seconds(5));
  // The windows' WM_CLASS takes its class part from the application name.
  QCoreApplication::setApplicationName(QStringLiteral("exam-login"));
  qt_ = std::make_unique<QApplication>(argc, argv);
  if (fonts) fonts->Wait();
  // Only the main form's closing ends the loop; a message box closing before any form is
  // shown must not.
  QGuiApplication::setQuitOnLastWindowClosed(false);
  InstallFontSubstitutions();
  InstallAccessibleRoles();
}

Application::~Application() {
  main_form_ = nullptr;
  forms_.clear();
  qt_.reset();
}

void Application::SetTitle(std::string cp936_title) {
  title_ = std::move(cp936_title);
  if (main_form_ != nullptr) main_form_->setWindowIconText(TitleText());
}

QString Application::TitleText() const { return FromCp936(title_); }

void Application::Adopt(std::unique_ptr<Form> form) { forms_.push_back(std::move(form)); }

void Application::RunCreate(Form& form) {
  Guard([&form] { form.FormCreate(); });
  if (main_form_ == nullptr) main_form_ = &form;
}

void Application::Run() {
  if (main_form_ == nullptr) return;
  // The program's entry in a task bar: X11 has no window of the application as such, so
  // the main form's icon name carries the title.
  main_form_->setWindowIconText(TitleText());
  main_form_->show();
  if (main_form_closed_) return;
  QApplication::exec();
}

void Application::MainFormClosed() {
  main_form_closed_ = true;
  // Ends every running loop once control returns to it, i.e. after the current handler.
  QCoreApplication::exit(0);
}

bool Application::Guard(const std::function<void()>& handler) {
  try {
    handler();
    return true;
  } catch (const ProgramError& error) {
    ShowErrorBox(error.text());
  } catch (const std::exception& error) {
    ShowErrorBox(error.what());
  }
  return false;
}

void Application::ShowErrorBox(const std::string& cp936_text) {
  QMessageBox box(QMessageBox::Critical, TitleText(), FromCp936(platform::ErrorBoxText(cp936_text)),
                  QMessageBox::Ok);
  // Its size, as showing would settle it, so that it is centred by that from the start.
  box.adjustSize();
  centring_->Centre(box, WindowCentring::Kind::kBox);
  EchoBox("error", box.text());
  box.exec();
}

void Application::Terminate() {
  if (terminator_) terminator_();
  // At once: no destructors, no event loop; only what is buffered for stdout goes out.
  std::fflush(nullptr);
  std::_Exit(0);
}

}  // namespace platform::ui
