#pragma once

#include <QString>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class QApplication;

namespace platform::ui {

class Form;
class WindowCentring;

// The application object of the window library: owns the Qt application and every form
// from creation to the end of the process, holds the title, reports errors that handlers
// raise, and runs the event loop with the first form created as the main form.
class Application {
 public:
  // Ends the process with exit code 0. It must not return: a test's terminator throws.
  using Terminator = std::function<void()>;

  // Sets the display environment (SetDisplayEnvironment), then creates the Qt
  // application (class name "exam-login") and installs the font substitutions. argc
  // and argv must outlive the object. With a font configuration (ProgramFontConfig),
  // fontconfig reads it while the Qt application is made (FontConfigLoad); without,
  // Qt loads the system's at its first text. One application object with a font
  // configuration per process.
  Application(int& argc, char** argv, const std::filesystem::path& font_config = {});
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // Code page 936; captions every message box and error box, and is the main form's icon
  // name, which task bars show.
  void SetTitle(std::string cp936_title);
  const std::string& Title() const { return title_; }
  QString TitleText() const;

  // Creates a form of class T as T(Application&, args...), runs its FormCreate inside the
  // guard, and keeps it until the application object ends. The first form created is the
  // main form. The form is hidden.
  template <class T, class... Args>
  T& CreateForm(Args&&... args) {
    auto form = std::make_unique<T>(*this, std::forward<Args>(args)...);
    T& created = *form;
    Adopt(std::move(form));
    RunCreate(created);
    return created;
  }
  Form* MainForm() const { return main_form_; }

  // Shows the main form and runs the event loop until the main form closes. Returns at
  // once when there is no main form.
  void Run();

  // Runs one event handler of a form: a ProgramError (or, as a last resort, any
  // std::exception) it raises is reported in the error box and the handler is abandoned;
  // the caller's loop goes on. Returns whether the handler ran to its end. Other
  // exceptions (a test's terminator) pass through.
  bool Guard(const std::function<void()>& handler);

  // The modal error box: critical icon, one OK button, the title as caption, and
  // ErrorBoxText of the error's text, centred on the screen as the message box is.
  void ShowErrorBox(const std::string& cp936_text);

  // Centres the forms and boxes by their frames, which it learns from the window manager.
  WindowCentring& Centring() { return *centring_; }

  // Ends the process at once with exit code 0, through the terminator.
  [[noreturn]] void Terminate();
  void SetTerminator(Terminator terminator) { terminator_ = std::move(terminator); }

  // Called by a form when the main form has closed: the event loop ends once the current
  // handler returns.
  void MainFormClosed();

 private:
  void Adopt(std::unique_ptr<Form> form);
  void RunCreate(Form& form);

  std::unique_ptr<QApplication> qt_;
  std::string title_;
  Terminator terminator_;
  std::vector<std::unique_ptr<Form>> forms_;
  Form* main_form_ = nullptr;
  bool main_form_closed_ = false;
  std::unique_ptr<WindowCentring> centring_;
};

// Process-wide settings the window library needs before the Qt application exists: Qt's
// xcb platform on every desktop (QT_QPA_PLATFORM=xcb, XWayland on a Wayland session)
// unless the user set another (to a value that is not empty); and, whatever the user's
// environment says, no scaling to the screen's pixel density (QT_ENABLE_HIGHDPI_SCALING=0,
// and no QT_SCALE_FACTOR, QT_SCREEN_SCALE_FACTORS or QT_AUTO_SCREEN_SCALE_FACTOR) and
// fonts at 96 dpi (QT_FONT_DPI=96).
void SetDisplayEnvironment();

// The faces the program names, mapped to the Debian fonts that stand in for them.
void InstallFontSubstitutions();

}  // namespace platform::ui
