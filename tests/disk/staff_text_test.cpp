/*
 * Checks how numbered placeholders in a text are replaced by values, and which percent signs are
 * left alone.
 */
#include "disk/staff_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct FillInCase {
  const char* label;
  const char* text;
  std::string expected;
};
void PrintTo(const FillInCase& c, std::ostream* os) { *os << c.label; }

class FillInTest : public testing::TestWithParam<FillInCase> {};

TEST_P(FillInTest, PutsEachValueAtItsPlaceholder) {
  // The second value contains "%1" itself: "%2 cells" must give "0x%1 cells", not "0x10 cells", so
  // inserted text is not searched again.
  EXPECT_EQ(disk::FillIn(GetParam().text, {"10", "0x%1"}), GetParam().expected);
}

// With two values given, %3 stays as written, as do %0 and a lone percent sign.
INSTANTIATE_TEST_SUITE_P(
    Templates, FillInTest,
    testing::Values(FillInCase{"InOrder", "%1 bytes but %2 cells", "10 bytes but 0x%1 cells"},
                    // A translation may put the values the other way round.
                    FillInCase{"Reordered", "%2 cells, %1 bytes", "0x%1 cells, 10 bytes"},
                    FillInCase{"Repeated", "%1/%1", "10/10"},
                    FillInCase{"NoValueForIt", "%3 and %1", "%3 and 10"},
                    FillInCase{"NotAPlaceholder", "100% %0 %", "100% %0 %"},
                    FillInCase{"NoPlaceholder", "file ends", "file ends"}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
