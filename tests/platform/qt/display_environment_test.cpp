#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/ui/application.h"
#include "test_support/drives.h"

namespace {

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "(unset)";
}

TEST(DisplayEnvironment, PinsScalingAndFontDpiUnlessTheUserSetThem) {
  {
    test_support::ScopedEnv scaling("QT_ENABLE_HIGHDPI_SCALING", nullptr);
    test_support::ScopedEnv dpi("QT_FONT_DPI", nullptr);
    platform::ui::SetDisplayEnvironment();
    EXPECT_EQ(Env("QT_ENABLE_HIGHDPI_SCALING"), "0");
    EXPECT_EQ(Env("QT_FONT_DPI"), "96");
  }
  {
    test_support::ScopedEnv scaling("QT_ENABLE_HIGHDPI_SCALING", "1");
    test_support::ScopedEnv dpi("QT_FONT_DPI", "120");
    platform::ui::SetDisplayEnvironment();
    EXPECT_EQ(Env("QT_ENABLE_HIGHDPI_SCALING"), "1");
    EXPECT_EQ(Env("QT_FONT_DPI"), "120");
  }
}

}  // namespace
