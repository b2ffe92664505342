#include "platform/error_box_text.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/cp936.h"

namespace {

// A text and what the error box shows, in UTF-8, or as code page 936 bytes as they are
// (bytes that no character of that code page forms, to reach the lead-byte rule).
struct Case {
  const char* in;
  const char* out;
  bool utf8 = true;
};

class ErrorBoxTextTest : public ::testing::TestWithParam<Case> {};

TEST_P(ErrorBoxTextTest, FullStopFollowsTheLastCharacter) {
  const Case& c = GetParam();
  const auto bytes = [&c](const char* text) {
    return c.utf8 ? platform::Cp936Literal(text) : std::string(text);
  };
  EXPECT_EQ(platform::ErrorBoxText(bytes(c.in)), bytes(c.out));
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
                      Case{"磁盘已满", "磁盘已满."}, Case{"写保护。", "写保护。."},
                      // A lead byte takes the next byte with it, whatever that byte is: the
                      // lead byte counts, not the "," or "." after it.
                      Case{"a\xB5,", "a\xB5,.", false}, Case{"\xB5.", "\xB5..", false},
                      // The pairs are counted from the start: the last "," is a character
                      // of its own after the pair "\xB5\xB5".
                      Case{"\xB5\xB5,", "\xB5\xB5,", false},
                      // A lead byte with nothing after it is the last character itself.
                      Case{"a-\xB5", "a-\xB5.", false}));

}  // namespace
