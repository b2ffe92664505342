/*
 * Compares the login dialog's message texts with their expected code page 936 bytes. A table
 * drives one parameterized test for the seven short texts, while the longer text shown after a
 * login is assembled piece by piece in a test of its own. The expected bytes are hex escapes, so
 * neither the encoding of this source nor a converter has a part in the result.
 */
#include "login/messages.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The exact code page 936 bytes the dialog shows, written out so that a changed
// character, a half-width "!" or a lost blank is seen.
struct MessageCase {
  const char* name;
  const std::string& (*text)();
  std::string bytes;
};

void PrintTo(const MessageCase& k, std::ostream* os) { *os << k.name; }

class Messages : public testing::TestWithParam<MessageCase> {};

TEST_P(Messages, ExactBytes) {
  const MessageCase& k = GetParam();
  EXPECT_EQ(k.text(), k.bytes);
  // The functions return references, so equal addresses mean that both calls gave the same object
  // and not two equal copies.
  EXPECT_EQ(&k.text(), &k.text()) << "each text is made once";
}

// "！" is A3 A1 in code page 936; "!" is 21.
INSTANTIATE_TEST_SUITE_P(
    All, Messages,
    testing::Values(
        MessageCase{"MsgTicketsDiffer", login::MsgTicketsDiffer,
                    "\xC1\xBD\xB4\xCE\xCA\xE4\xC8\xEB\xB5\xC4\xD7\xBC\xBF\xBC\xD6\xA4\xBA\xC5\xB2"
                    "\xBB\xD2\xBB\xD6\xC2\xA3\xA1\xD6\xD8\xD0\xC2\xCA\xE4\xC8\xEB\xA3\xA1"},
        MessageCase{"MsgNoName", login::MsgNoName,
                    "\xCE\xB4\xCA\xE4\xC8\xEB\xD0\xD5\xC3\xFB\xA3\xA1\xD6\xD8\xD0\xC2\xCA\xE4\xC8"
                    "\xEB\xA3\xA1"},
        MessageCase{"MsgPaperCodeBad", login::MsgPaperCodeBad,
                    "\xCA\xD4\xBE\xED\xB4\xFA\xBA\xC5\xD3\xD0\xB4\xED\xA3\xA1\xD6\xD8\xD0\xC2\xCA"
                    "\xE4\xC8\xEB\xA3\xA1"},
        MessageCase{"MsgNoDisk", login::MsgNoDisk, "A\xC7\xFD\xD6\xD0\xCE\xDE\xC5\xCC!"},
        MessageCase{"MsgTicketLength", login::MsgTicketLength,
                    "\xD7\xBC\xBF\xBC\xD6\xA4\xCE\xBB\xCA\xFD\xB2\xBB\xB6\xD4\xA3\xA1\xD6\xD8\xD0"
                    "\xC2\xCA\xE4\xC8\xEB\xA3\xA1"},
        MessageCase{"MsgTicketLengthShort", login::MsgTicketLengthShort,
                    "\xD7\xBC\xBF\xBC\xD6\xA4\xCE\xBB\xCA\xFD\xB2\xBB\xB6\xD4\xA3\xA1"},
        MessageCase{"MsgEntriesDiffer", login::MsgEntriesDiffer,
                    "\xC1\xBD\xB4\xCE\xCA\xE4\xC8\xEB\xB2\xBB\xD2\xBB\xD6\xC2\xA3\xA1\xD6\xD8\xD0"
                    "\xC2\xCA\xE4\xC8\xEB\xA3\xA1"}));

TEST(MsgLoginDone, SixtyFourBytesInItsLayout) {
  const std::string& text = login::MsgLoginDone();
  // The size adds up as 4 + 6 + 16 + 6 + 28 + 4 = 64. It is asserted first because substr throws
  // when its offset lies beyond the end of a shorter text.
  ASSERT_EQ(text.size(), 64u);
  const std::string crlf = "\r\n";
  std::string expected = crlf + crlf;
  expected += "      ";                                          // six blanks
  expected += "\xB5\xC7  \xC2\xBC  \xB3\xC9  \xB9\xA6\xA3\xA1";  // 登  录  成  功！
  expected += crlf + crlf + crlf;
  expected +=
      "\xC7\xEB\xB0\xB4\xCA\xD4\xBE\xED\xD2\xAA\xC7\xF3\xD7\xD4"
      "\xD0\xD0\xCD\xEA\xB3\xC9\xC9\xCF\xBB\xFA\xBF\xBC\xCA\xD4";  // 请按试卷要求自行完成上机考试
  expected += crlf + crlf;
  EXPECT_EQ(text, expected);
  // The parts at their offsets: the greeting starts at 10, the instruction at 32.
  EXPECT_EQ(text.substr(10, 16), "\xB5\xC7  \xC2\xBC  \xB3\xC9  \xB9\xA6\xA3\xA1");
  // The greeting ends at 10 + 16 = 26, and three line ends of two bytes each lead to the
  // instruction at 32. Its 28 bytes end at 60, where the last two line ends follow.
  EXPECT_EQ(text.substr(26, 6), "\r\n\r\n\r\n");
  EXPECT_EQ(text.substr(60), "\r\n\r\n");
}

}  // namespace
