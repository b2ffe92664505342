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
  const char* ours;   // what the program sets when the user did not
  const char* users;  // a value of the user's, kept
};

void PrintTo(const Setting& s, std::ostream* os) { *os << s.name; }

class DisplayEnvironment : public testing::TestWithParam<Setting> {};

TEST_P(DisplayEnvironment, SetUnlessTheUserSetIt) {
  const Setting& setting = GetParam();
  {
    test_support::ScopedEnv unset(setting.name, nullptr);
    platform::ui::SetDisplayEnvironment();
    EXPECT_EQ(Env(setting.name), setting.ours);
  }
  {  // Qt reads an empty value as not set
    test_support::ScopedEnv empty(setting.name, "");
    platform::ui::SetDisplayEnvironment();
    EXPECT_EQ(Env(setting.name), setting.ours);
  }
  {
    test_support::ScopedEnv users(setting.name, setting.users);
    platform::ui::SetDisplayEnvironment();
    EXPECT_EQ(Env(setting.name), setting.users);
  }
}

INSTANTIATE_TEST_SUITE_P(Qt, DisplayEnvironment,
                         testing::Values(Setting{"QT_QPA_PLATFORM", "xcb", "wayland"},
                                         Setting{"QT_ENABLE_HIGHDPI_SCALING", "0", "1"},
                                         Setting{"QT_FONT_DPI", "96", "120"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
