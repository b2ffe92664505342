/*
 * Checks how ClassPartOfWmClass takes the class out of raw WM_CLASS bytes, where the instance and
 * the class are strings ended by NULs. A table gives the bytes, whether they are the whole
 * property, and the class expected; one parameterized test runs every row.
 */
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
  std::string_view value;
  bool complete;  // the value is the property whole, not only its start
  // No value means that the class is absent or unknown, which is not the same as an empty class:
  // "a\0\0" read whole gives "", while "a\0" as a mere start gives nullopt.
  std::optional<std::string_view> class_part;
};

void PrintTo(const ClassPartCase& c, std::ostream* os) { *os << c.name; }

class ClassPartTest : public testing::TestWithParam<ClassPartCase> {};

TEST_P(ClassPartTest, TakesTheSecondString) {
  EXPECT_EQ(ClassPartOfWmClass(GetParam().value, GetParam().complete), GetParam().class_part);
}

// The sv suffix keeps the inner NULs: the first value is 20 bytes long, where a conversion from a
// plain char pointer would stop after the 7 of "torvane".
INSTANTIATE_TEST_SUITE_P(
    WmClass, ClassPartTest,
    testing::Values(
        ClassPartCase{"Plain", "torvane\0KAM Torvane\0"sv, true, "KAM Torvane"sv},
        ClassPartCase{"NoFinalNul", "torvane\0KAM Torvane"sv, true, "KAM Torvane"sv},
        ClassPartCase{"EmptyInstance", "\0KAM Torvane\0"sv, true, "KAM Torvane"sv},
        ClassPartCase{"InstanceOnly", "KAM Torvane\0"sv, true, std::nullopt},
        ClassPartCase{"NoNul", "KAM Torvane"sv, true, std::nullopt},
        ClassPartCase{"Empty", ""sv, true, std::nullopt},
        ClassPartCase{"EmptyClass", "a\0\0"sv, true, ""sv},
        ClassPartCase{"ExtraStrings", "a\0KAM Torvane\0extra\0"sv, true, "KAM Torvane"sv},
        // Only the start of a longer value was read: a class cut off there is unknown.
        ClassPartCase{"StartHoldsClass", "a\0KAM Torvane\0more"sv, false, "KAM Torvane"sv},
        ClassPartCase{"StartCutsClass", "a\0KAM Torvane"sv, false, std::nullopt},
        ClassPartCase{"StartCutsInstance", "KAM Torvane"sv, false, std::nullopt},
        ClassPartCase{"StartEndsAfterInstance", "a\0"sv, false, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace platform::x11
