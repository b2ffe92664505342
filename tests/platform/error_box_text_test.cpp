#include "platform/error_box_text.h"

#include <gtest/gtest.h>

#include "platform/cp936.h"

namespace {

struct Case {
  const char* utf8_in;
  const char* utf8_out;
};

class ErrorBoxTextTest : public ::testing::TestWithParam<Case> {};

TEST_P(ErrorBoxTextTest, FullStopFollowsTheLastCharacter) {
  const auto in = platform::Cp936Literal(GetParam().utf8_in);
  EXPECT_EQ(platform::ErrorBoxText(in), platform::Cp936Literal(GetParam().utf8_out));
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ErrorBoxTextTest,
    ::testing::Values(Case{"Disk full", "Disk full."}, Case{"I/O error 19", "I/O error 19."},
                      Case{"File access denied.", "File access denied."}, Case{"Stop!", "Stop!"},
                      // '-' and ',' are below '.', '/' and '0' above it.
                      Case{"a-", "a-"}, Case{"a,", "a,"}, Case{"a/", "a/."}, Case{"a0", "a0."},
                      Case{"", ""},
                      // A Chinese last character counts by its lead byte, even a
                      // full-width full stop.
                      Case{"磁盘已满", "磁盘已满."}, Case{"写保护。", "写保护。."}));

}  // namespace
