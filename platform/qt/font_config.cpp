#include "platform/ui/font_config.h"

#include <fontconfig/fontconfig.h>

#include <system_error>
#include <utility>

namespace platform::ui {

namespace {

// Loads FILE as the current configuration; the system's when FILE will not do.
void MakeCurrent(const std::filesystem::path& file) {
  if (FcConfig* config = FcConfigCreate()) {
    const auto* name = reinterpret_cast<const FcChar8*>(file.c_str());
    // FcConfigSetCurrent takes a reference of its own (and builds the font set).
    const bool current = FcConfigParseAndLoad(config, name, FcFalse) == FcTrue &&
                         FcConfigBuildFonts(config) == FcTrue &&
                         FcConfigSetCurrent(config) == FcTrue;
    FcConfigDestroy(config);
    if (current) return;
  }
  FcInit();
}

}  // namespace

std::filesystem::path ProgramFontConfig() {
  std::error_code error;
  const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  return program.parent_path().parent_path() / "share" / "exam-login" / "fonts.conf";
}

FontConfigLoad::FontConfigLoad(std::filesystem::path file)
    : thread_([file = std::move(file)] { MakeCurrent(file); }) {}

FontConfigLoad::~FontConfigLoad() { Wait(); }

void FontConfigLoad::Wait() {
  if (thread_.joinable()) thread_.join();
}

}  // namespace platform::ui
