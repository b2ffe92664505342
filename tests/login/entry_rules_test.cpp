#include "login/entry_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Byte strings with embedded code page 936 text: "\xA1\xA1" is the full-width blank.
const std::string kFullWidthBlank = "\xA1\xA1";

// --- Key filters -------------------------------------------------------------------

struct CharCase {
  int c;
  bool ticket;
  bool paper_code;
};

void PrintTo(const CharCase& k, std::ostream* os) { *os << "char 0x" << std::hex << k.c; }

class KeyFilter : public testing::TestWithParam<CharCase> {};

TEST_P(KeyFilter, AcceptsOnlyItsCharacters) {
  const CharCase& k = GetParam();
  const char c = static_cast<char>(k.c);
  EXPECT_EQ(login::TicketCharAllowed(c), k.ticket);
  EXPECT_EQ(login::PaperCodeCharAllowed(c), k.paper_code);
}

INSTANTIATE_TEST_SUITE_P(
    Characters, KeyFilter,
    testing::Values(
        // Digits and backspace pass both filters; the ends of each range are checked.
        CharCase{'0', true, true}, CharCase{'9', true, true}, CharCase{8, true, true},
        // Letters only pass the paper-code filter, both cases.
        CharCase{'A', false, true}, CharCase{'Z', false, true}, CharCase{'a', false, true},
        CharCase{'z', false, true},
        // Neighbours of the ranges.
        CharCase{'/', false, false}, CharCase{':', false, false}, CharCase{'@', false, false},
        CharCase{'[', false, false}, CharCase{'`', false, false}, CharCase{'{', false, false},
        // Ctrl+C, Ctrl+V, Ctrl+X: rejected, so the shortcuts do nothing in these fields.
        CharCase{0x03, false, false}, CharCase{0x16, false, false}, CharCase{0x18, false, false},
        // Other control and white-space characters, the DEL key and a lead byte.
        CharCase{0x00, false, false}, CharCase{0x09, false, false}, CharCase{0x7F, false, false},
        CharCase{' ', false, false}, CharCase{0xB5, false, false}, CharCase{0xFF, false, false}));

// --- StripSpaces -------------------------------------------------------------------

struct StripCase {
  std::string in;
  std::string out;
};

void PrintTo(const StripCase& k, std::ostream* os) { *os << testing::PrintToString(k.in); }

class StripSpaces : public testing::TestWithParam<StripCase> {};

TEST_P(StripSpaces, RemovesOnlyAsciiBlanks) {
  EXPECT_EQ(login::StripSpaces(GetParam().in), GetParam().out);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, StripSpaces,
    testing::Values(StripCase{"", ""}, StripCase{"   ", ""}, StripCase{"ABC", "ABC"},
                    StripCase{" V B  1 ", "VB1"},
                    StripCase{"a\tb \r\n", "a\tb\r\n"},  // tab and line ends stay
                    StripCase{kFullWidthBlank + " x", kFullWidthBlank + "x"},
                    // "张 三": a blank between two-byte characters; the bytes keep their order.
                    StripCase{"\xD5\xC5 \xC8\xFD", "\xD5\xC5\xC8\xFD"},
                    StripCase{std::string("a\0 b", 4), std::string("a\0b", 3)}));

// --- Ticket length and match -------------------------------------------------------

struct TicketCase {
  std::string a;
  std::string b;
  bool a_complete;
  bool match;
};

void PrintTo(const TicketCase& k, std::ostream* os) {
  *os << testing::PrintToString(k.a) << " / " << testing::PrintToString(k.b);
}

class Tickets : public testing::TestWithParam<TicketCase> {};

TEST_P(Tickets, CompleteAndMatch) {
  const TicketCase& k = GetParam();
  EXPECT_EQ(login::TicketComplete(k.a), k.a_complete);
  EXPECT_EQ(login::TicketsMatch(k.a, k.b), k.match);
  EXPECT_EQ(login::TicketsMatch(k.b, k.a), k.match);
}

INSTANTIATE_TEST_SUITE_P(
    Numbers, Tickets,
    testing::Values(TicketCase{"0123456789", "0123456789", true, true},
                    TicketCase{"0123456789", "0123456780", true, false},
                    TicketCase{"0123456789", "012345678", true, false},
                    // Equal but not ten bytes long: no match.
                    TicketCase{"123456789", "123456789", false, false},
                    TicketCase{"12345678901", "12345678901", false, false},
                    TicketCase{"", "", false, false},
                    // Lengths count bytes: five two-byte characters are ten bytes.
                    TicketCase{"\xD2\xBB\xB6\xFE\xC8\xFD\xCB\xC4\xCE\xE5",
                               "\xD2\xBB\xB6\xFE\xC8\xFD\xCB\xC4\xCE\xE5", true, true},
                    // Blanks are not stripped for tickets.
                    TicketCase{"01234 6789", "01234 6789", true, true}));

// --- NameGiven ---------------------------------------------------------------------

struct NameCase {
  std::string name;
  bool given;
};

void PrintTo(const NameCase& k, std::ostream* os) { *os << testing::PrintToString(k.name); }

class NameGiven : public testing::TestWithParam<NameCase> {};

TEST_P(NameGiven, NeedsSomethingBesideBlanks) {
  EXPECT_EQ(login::NameGiven(GetParam().name), GetParam().given);
}

INSTANTIATE_TEST_SUITE_P(Names, NameGiven,
                         testing::Values(NameCase{"", false}, NameCase{" ", false},
                                         NameCase{"     ", false}, NameCase{kFullWidthBlank, true},
                                         NameCase{"\t", true}, NameCase{" x ", true},
                                         NameCase{"\xD5\xC5 \xC8\xFD", true}));

// --- PaperCodeValid ----------------------------------------------------------------

struct CodeCase {
  std::string code;
  bool valid;
};

void PrintTo(const CodeCase& k, std::ostream* os) { *os << testing::PrintToString(k.code); }

class PaperCode : public testing::TestWithParam<CodeCase> {};

TEST_P(PaperCode, KnownPrefixAfterStrippingBlanks) {
  EXPECT_EQ(login::PaperCodeValid(GetParam().code), GetParam().valid);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, PaperCode,
    testing::Values(
        // Two bytes or fewer after stripping are never valid, even a known prefix.
        CodeCase{"", false}, CodeCase{"V", false}, CodeCase{"VB", false}, CodeCase{"VC", false},
        CodeCase{" V B ", false},
        // A prefix followed by anything.
        CodeCase{"VB1", true}, CodeCase{"VC9", true}, CodeCase{"VBX", true},
        CodeCase{"VB\xD6\xD0", true}, CodeCase{"V B 1", true}, CodeCase{"  VC 12  ", true},
        // The longer prefixes stand on their own.
        CodeCase{"VFP", true}, CodeCase{"VFP2", true}, CodeCase{"V F P", true},
        CodeCase{"JAVA", true}, CodeCase{"JAVA1", true}, CodeCase{"J A V A", true},
        // Near misses.
        CodeCase{"VF", false}, CodeCase{"VFQ", false}, CodeCase{"JAV", false},
        CodeCase{"JAV1", false}, CodeCase{"JAVX", false}, CodeCase{"XVB1", false},
        CodeCase{"C123", false},
        // Case differs: small letters are not a prefix.
        CodeCase{"vb12", false}, CodeCase{"Vb12", false}, CodeCase{"vfp", false},
        CodeCase{"java", false},
        // Only ASCII blanks are stripped: a tab or full-width blank breaks the prefix.
        CodeCase{"V\tB1", false}, CodeCase{kFullWidthBlank + "VB1", false}));

}  // namespace
