#pragma once

#include <filesystem>
#include <thread>

namespace platform::ui {

// The program's own fontconfig configuration as installed beside it:
// <folder of the running program>/../share/exam-login/fonts.conf. The running program
// is found through /proc/self/exe, which neither the environment nor the command line
// can point elsewhere.
std::filesystem::path ProgramFontConfig();

// Makes a fontconfig configuration the process's current one, on a thread of its own so
// that reading it overlaps whatever the caller does meanwhile. A file that cannot be
// read or holds errors leaves the system's configuration, which the thread then loads.
// Once per process, before anything asks fontconfig (Qt's font database does at the
// first text it lays out): fontconfig's configuration is the process's.
class FontConfigLoad {
 public:
  explicit FontConfigLoad(std::filesystem::path file);
  // Waits for the load.
  ~FontConfigLoad();
  FontConfigLoad(const FontConfigLoad&) = delete;
  FontConfigLoad& operator=(const FontConfigLoad&) = delete;

  // Waits until the configuration is current. Idempotent.
  void Wait();

 private:
  std::thread thread_;
};

}  // namespace platform::ui
