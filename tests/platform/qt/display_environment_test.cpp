#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>

#include "platform/ui/application.h"
#include "test_support/drives.h"

namespace {

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "(unset)";
}

struct Setting {
  const char* name;
  const char* users;  // what the user's environment holds; nullptr: not set
  const char* after;  // what the program runs with
};

void PrintTo(const Setting& s, std::ostream* os) {
  *os << s.name << "=" << (s.users != nullptr ? s.users : "(unset)");
}

class DisplayEnvironment : public testing::TestWithParam<Setting> {};

TEST_P(DisplayEnvironment, Settles) {
  const Setting& setting = GetParam();
  test_support::ScopedEnv users(setting.name, setting.users);
  platform::ui::SetDisplayEnvironment();
  EXPECT_EQ(Env(setting.name), setting.after);
}

// The platform is the user's to choose; the density is not: what a scaled desktop leaves
// for its own programs (KDE's QT_SCREEN_SCALE_FACTORS for a 200 % screen, a font dpi of
// 192) would grow the forms and their fonts.
INSTANTIATE_TEST_SUITE_P(
    Qt, DisplayEnvironment,
    testing::Values(Setting{"QT_QPA_PLATFORM", nullptr, "xcb"},
                    Setting{"QT_QPA_PLATFORM", "", "xcb"},  // Qt reads empty as not set
                    Setting{"QT_QPA_PLATFORM", "wayland", "wayland"},
                    Setting{"QT_ENABLE_HIGHDPI_SCALING", nullptr, "0"},
                    Setting{"QT_ENABLE_HIGHDPI_SCALING", "1", "0"},
                    Setting{"QT_FONT_DPI", nullptr, "96"}, Setting{"QT_FONT_DPI", "192", "96"},
                    Setting{"QT_SCALE_FACTOR", "2", "(unset)"},
                    Setting{"QT_SCREEN_SCALE_FACTORS", "screen-0=2;", "(unset)"},
                    Setting{"QT_AUTO_SCREEN_SCALE_FACTOR", "1", "(unset)"}),
    [](const auto& info) {
      return std::string(info.param.name) + "_" +
             (info.param.users == nullptr   ? "unset"
              : info.param.users[0] == '\0' ? "empty"
                                            : "set");
    });

}  // namespace
