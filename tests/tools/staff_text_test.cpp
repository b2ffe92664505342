#include "exam_disk/words/staff_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct FillCase {
  const char* pattern;
  std::vector<std::string> values;
  const char* expected;
};

class FillTest : public testing::TestWithParam<FillCase> {};

TEST_P(FillTest, ReplacesDirectivesAsPrintfDoesForStrings) {
  const FillCase& c = GetParam();
  std::string result;
  // The values go to Fill as a braced list, whose length is fixed in the source, so each count
  // needs its own call. A case may hold at most two values.
  switch (c.values.size()) {
    case 0:
      result = exam_disk::Fill(c.pattern, {});
      break;
    case 1:
      result = exam_disk::Fill(c.pattern, {c.values[0]});
      break;
    default:
      result = exam_disk::Fill(c.pattern, {c.values[0], c.values[1]});
  }
  EXPECT_EQ(result, c.expected) << c.pattern;
}

// Inserted text is not scanned again: "100%% of %s" filled with "%s" ends as "100% of %s".
INSTANTIATE_TEST_SUITE_P(
    Patterns, FillTest,
    testing::Values(FillCase{"unknown command '%s'", {"x"}, "unknown command 'x'"},
                    FillCase{"%s: unexpected argument '%s'",
                             {"status", "A:"},
                             "status: unexpected argument 'A:'"},
                    FillCase{"%2$s 的 %1$s", {"name", "record"}, "record 的 name"},
                    FillCase{"%1$s/%1$s", {"a"}, "a/a"},
                    FillCase{"100%% of %s", {"%s"}, "100% of %s"},
                    FillCase{"%s and %s", {"one"}, "one and %s"},
                    FillCase{"%3$s %0$s %d %", {"a", "b"}, "%3$s %0$s %d %"},
                    FillCase{"no directive", {"x"}, "no directive"}));

}  // namespace
