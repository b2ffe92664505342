/*
 * Checks the conversion between UTF-8 and code page 936 in both directions, including input that
 * has to be refused.
 */
#include "platform/cp936.h"

#include <gtest/gtest.h>

namespace {

TEST(Cp936, RoundTripsChineseAndAscii) {
  const std::string utf8 = "登录 A1";
  const auto cp = platform::Utf8ToCp936(utf8);
  ASSERT_TRUE(cp);
  EXPECT_EQ(*cp, std::string("\xB5\xC7\xC2\xBC A1"));
  EXPECT_EQ(platform::Cp936ToUtf8(*cp), utf8);
}

TEST(Cp936, RefusesWhatCodePage936CannotHold) {
  EXPECT_FALSE(platform::Utf8ToCp936("a\xF0\x9F\x98\x80"));  // U+1F600
  EXPECT_FALSE(platform::Utf8ToCp936("\xF0\xA0\x80\x80"));   // U+20000
}

TEST(Cp936, ReportsOffsetOfFirstInvalidByte) {
  // 99 cannot be a real offset here, so an untouched variable is noticed.
  std::size_t bad = 99;
  EXPECT_FALSE(platform::Cp936ToUtf8(std::string("ab\xB5", 3), &bad));  // lead byte cut off
  EXPECT_EQ(bad, 2u);
  bad = 99;
  EXPECT_FALSE(platform::Cp936ToUtf8(std::string("\xB5\xC7\xFF", 3), &bad));
  // The valid pair fills bytes 0 and 1, so the offset counts bytes, not characters.
  EXPECT_EQ(bad, 2u);
}

}  // namespace
