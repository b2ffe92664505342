/*
 * Checks EqualIgnoringAsciiCase on pairs of strings. A difference only in the case of A-Z must not
 * count, while one in length, in blanks or in another byte must.
 */
#include "platform/ascii_case.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>

namespace platform {
namespace {

struct EqualCase {
  const char* name;
  std::string_view a;
  std::string_view b;
  bool equal;
};

void PrintTo(const EqualCase& c, std::ostream* os) { *os << c.name; }

class EqualIgnoringCaseTest : public testing::TestWithParam<EqualCase> {};

// The near misses lie exactly as far apart as a letter's two cases: '@' is 0x40 and '`' is 0x60,
// like 'A' 0x41 and 'a' 0x61. Folding by bit 0x20 alone would call them equal.
TEST_P(EqualIgnoringCaseTest, FoldsAsciiLettersOnly) {
  EXPECT_EQ(EqualIgnoringAsciiCase(GetParam().a, GetParam().b), GetParam().equal);
  // The swapped order catches a comparison that stops at the end of one argument and so accepts a
  // mere prefix.
  EXPECT_EQ(EqualIgnoringAsciiCase(GetParam().b, GetParam().a), GetParam().equal);
}

INSTANTIATE_TEST_SUITE_P(
    Names, EqualIgnoringCaseTest,
    testing::Values(EqualCase{"Same", "KAM Torvane", "KAM Torvane", true},
                    EqualCase{"OtherCase", "KAM Torvane", "kam TORVANE", true},
                    EqualCase{"Shorter", "KAM Torvane", "KAM Torvan", false},
                    EqualCase{"Longer", "KAM Torvane", "KAM Torvanes", false},
                    EqualCase{"TwoBlanks", "KAM Torvane", "KAM  Torvane", false},
                    EqualCase{"Tab", "KAM Torvane", "KAM\tTorvane", false},
                    // '@' and '`' sit next to the letters; only A-Z/a-z fold.
                    EqualCase{"AtBacktick", "@", "`", false},
                    EqualCase{"Brackets", "[", "{", false},
                    // Latin-1 E acute in two cases stays different.
                    EqualCase{"Latin1", "KAM TORVAN\xC9", "kam torvan\xE9", false},
                    EqualCase{"BothEmpty", "", "", true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace platform
