#include "wm_class.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace platform::x11 {
namespace {

using namespace std::string_view_literals;

struct ClassPartCase {
  const char* name;
  std::string_view property;
  std::optional<std::string_view> class_part;
};

void PrintTo(const ClassPartCase& c, std::ostream* os) { *os << c.name; }

class ClassPartTest : public testing::TestWithParam<ClassPartCase> {};

TEST_P(ClassPartTest, TakesTheSecondString) {
  EXPECT_EQ(ClassPartOfWmClass(GetParam().property), GetParam().class_part);
}

INSTANTIATE_TEST_SUITE_P(
    WmClass, ClassPartTest,
    testing::Values(ClassPartCase{"Plain", "torvane\0KAM Torvane\0"sv, "KAM Torvane"sv},
                    ClassPartCase{"NoFinalNul", "torvane\0KAM Torvane"sv,
                                  "KAM Torvane"sv},  // final NUL missing
                    ClassPartCase{"EmptyInstance", "\0KAM Torvane\0"sv,
                                  "KAM Torvane"sv},  // empty instance
                    ClassPartCase{"InstanceOnly", "KAM Torvane\0"sv,
                                  std::nullopt},  // an instance name is no class
                    ClassPartCase{"NoNul", "KAM Torvane"sv, std::nullopt},
                    ClassPartCase{"Empty", ""sv, std::nullopt},
                    ClassPartCase{"EmptyClass", "a\0\0"sv, ""sv},
                    ClassPartCase{"ExtraStrings", "a\0KAM Torvane\0extra\0"sv, "KAM Torvane"sv}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace platform::x11
