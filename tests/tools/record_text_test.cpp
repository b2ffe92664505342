#include "exam_disk/rules/record_text.h"

#include <gtest/gtest.h>

#include <string>

#include "disk/record_layout.h"
#include "exam_disk/words/attributes.h"

namespace {

using disk::LoginRecordBytes;

// "张三" in code page 936, and in UTF-8.
const std::string kNameCp936 = "\xD5\xC5\xC8\xFD";
const std::string kNameUtf8 = "张三";

TEST(ReadRecordText, ConvertsEveryFieldToUtf8) {
  const auto text = exam_disk::ReadRecordText(LoginRecordBytes("0123456789", kNameCp936, "VB1"));
  ASSERT_TRUE(text.ok()) << exam_disk::ProblemText(text.problem());
  EXPECT_EQ(text.value().ticket, "0123456789");
  EXPECT_EQ(text.value().name, kNameUtf8);
  EXPECT_EQ(text.value().paper_code, "VB1");
}

TEST(ReadRecordText, PassesOnWhereTheDecoderStopped) {
  std::string bytes = LoginRecordBytes("0123456789", "", "VB1");
  bytes += std::string(4, '\0');  // a cell after the paper code
  const auto text = exam_disk::ReadRecordText(bytes);
  ASSERT_FALSE(text.ok());
  // The ticket takes 4 + 40 bytes, the empty name 4 and the paper code 4 + 12, so the extra cell
  // starts at 64.
  EXPECT_EQ(text.problem().offset, 64u);
  EXPECT_EQ(exam_disk::ProblemText(text.problem()), "offset 64: 4 bytes follow the paper code");
}

// A field that is not valid code page 936 is reported at the file offset of the data
// cell holding the first bad byte.
struct Cp936Case {
  const char* label;
  std::string ticket, name, code;
  // Counted in the file, not in the text: byte i of a field, from 0, sits at the start of that
  // field's data plus 4 * i.
  std::size_t offset;
  const char* field;
};

// GoogleTest finds this by argument type and prints the label instead of a dump of the struct.
void PrintTo(const Cp936Case& k, std::ostream* os) { *os << k.label; }

class InvalidCp936 : public testing::TestWithParam<Cp936Case> {};

// The three fields are encoded as raw bytes, so the cells themselves are well formed and the
// failure comes from the conversion to UTF-8.
TEST_P(InvalidCp936, GivesTheOffsetOfTheDataCell) {
  const Cp936Case& k = GetParam();
  const auto text = exam_disk::ReadRecordText(LoginRecordBytes(k.ticket, k.name, k.code));
  ASSERT_FALSE(text.ok());
  EXPECT_EQ(text.problem().offset, k.offset);
  EXPECT_EQ(text.problem().kind, disk::RecordProblemKind::kNotCp936);
  const std::string reason = exam_disk::ProblemReason(text.problem());
  EXPECT_NE(reason.find(k.field), std::string::npos) << reason;
}

// In name_cut_lead the first two bytes form a valid pair and the third has no partner, so the lead
// byte's own cell is reported: 48 + 2 * 4 = 56. In empty_name_then_code the code's data starts at
// 4 + 40 + 4 + 4 = 52. The ticket literal is split after \xFF because a hex escape would otherwise
// take in the digits that follow.
INSTANTIATE_TEST_SUITE_P(
    Fields, InvalidCp936,
    testing::Values(
        // The ticket's data cells start at 4.
        Cp936Case{"ticket_first_byte",
                  "\xFF"
                  "123456789",
                  "", "VB1", 4, "ticket"},
        // Name data starts at 4 + 40 + 4 = 48; byte 2 of the name sits at 56.
        Cp936Case{"name_third_byte", "0123456789", "\xD5\xC5\xFF", "VB1", 56, "name"},
        // A lead byte cut off at the end of the name.
        Cp936Case{"name_cut_lead", "0123456789", "\xD5\xC5\xD5", "VB1", 56, "name"},
        // Paper code data starts at 12 + 4 * (10 + 2) = 60; its byte 3 is at 72.
        Cp936Case{"code_last_byte", "0123456789", "ab", "VB1\xFF", 72, "paper code"},
        Cp936Case{"empty_name_then_code", "0123456789", "", "\xFF", 52, "paper code"}));

// Each kind of problem the decoder reports, in the staff's words with its values.
struct ReasonCase {
  // What first and second hold depends on the kind: a byte count, a length, a raw cell or an
  // offending byte.
  disk::RecordProblem problem;
  const char* reason;
};
void PrintTo(const ReasonCase& c, std::ostream* os) { *os << c.reason; }

class ProblemReason : public testing::TestWithParam<ReasonCase> {};

// The whole sentence is compared, so a change of wording has to be made here too. The offset is
// not part of it.
TEST_P(ProblemReason, PutsTheValuesIntoOneSentence) {
  EXPECT_EQ(exam_disk::ProblemReason(GetParam().problem), GetParam().reason);
}

using Kind = disk::RecordProblemKind;
using disk::RecordField;
// The values sit at the edges of the formatting: 4294967295 is the largest 32-bit value and would
// print as -1 if taken as signed, and cells are padded to eight hex digits, so 0x15a0e becomes
// 0x00015A0E. For kNotAByte, first is the cell as stored and second is its unmasked value, here
// above 0xFF.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ProblemReason,
    testing::Values(
        ReasonCase{{.kind = Kind::kEndsInsideCell, .first = 63},
                   "file ends inside a cell: 63 bytes is not a multiple of 4"},
        ReasonCase{{.kind = Kind::kEndsBeforeLengthCell, .field = RecordField::kName},
                   "file ends before the length cell of the name"},
        ReasonCase{{.kind = Kind::kLengthBeyondFile,
                    .field = RecordField::kTicket,
                    .first = 4294967295u,
                    .second = 15},
                   "length cell of the ticket number says 4294967295 bytes but only 15 cells "
                   "follow"},
        ReasonCase{
            {.kind = Kind::kUpperHalfSet, .field = RecordField::kPaperCode, .first = 0x15a0e},
            "data cell of the paper code is 0x00015A0E: its upper 16 bits are not zero"},
        ReasonCase{
            {.kind = Kind::kNotAByte, .field = RecordField::kName, .first = 3, .second = 0x5a0d},
            "data cell of the name is 0x00000003: unmasked it is 0x00005A0D, not a byte"},
        ReasonCase{{.kind = Kind::kBytesAfterPaperCode, .first = 2},
                   "2 bytes follow the paper code"},
        ReasonCase{{.kind = Kind::kNotCp936, .field = RecordField::kTicket, .first = 0xFF},
                   "the ticket number is not valid code page 936 text (byte 0xFF)"}));

struct EscapeCase {
  // A std::string, because one case holds a NUL that a C string would end at.
  std::string in;
  std::string tsv;
  std::string json;
};

void PrintTo(const EscapeCase& k, std::ostream* os) { *os << testing::PrintToString(k.in); }

class Escape : public testing::TestWithParam<EscapeCase> {};

// The same input goes through both functions. Both double a backslash, so a real backslash
// followed by t stays distinct from an escaped tab.
TEST_P(Escape, KeepsALineALine) {
  EXPECT_EQ(exam_disk::EscapeTsv(GetParam().in), GetParam().tsv);
  EXPECT_EQ(exam_disk::EscapeJson(GetParam().in), GetParam().json);
}

// A double quote is escaped for JSON and left alone in TSV, where fields are not quoted. The bytes
// EF BF BD are U+FFFD in UTF-8, and JSON gets one for each bad byte rather than one for each
// broken sequence: the cut-off E5 BC gives two and the surrogate ED A0 80 gives three.
INSTANTIATE_TEST_SUITE_P(
    Texts, Escape,
    testing::Values(EscapeCase{"plain VB1", "plain VB1", "plain VB1"},
                    EscapeCase{"a\tb\nc\rd", "a\\tb\\nc\\rd", "a\\tb\\nc\\rd"},
                    EscapeCase{"back\\slash", "back\\\\slash", "back\\\\slash"},
                    EscapeCase{"say \"hi\"", "say \"hi\"", "say \\\"hi\\\""},
                    EscapeCase{std::string("\0\x01\x1F\x7F", 4), "\\x00\\x01\\x1F\\x7F",
                               "\\u0000\\u0001\\u001F\\u007F"},
                    EscapeCase{"\b\f", "\\x08\\x0C", "\\b\\f"}, EscapeCase{"张三", "张三", "张三"},
                    // Not UTF-8 (only a file name can be): TSV keeps the bytes, JSON stays valid.
                    EscapeCase{"a\xFF"
                               "b",
                               "a\xFF"
                               "b",
                               "a\xEF\xBF\xBD"
                               "b"},
                    EscapeCase{"\xE5\xBC", "\xE5\xBC", "\xEF\xBF\xBD\xEF\xBF\xBD"},
                    EscapeCase{"\xC0\xAF", "\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},  // overlong
                    EscapeCase{"\xED\xA0\x80", "\xED\xA0\x80",                       // surrogate
                               "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
                    EscapeCase{"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"}));

TEST(FormatRecordLine, TsvAndJsonLines) {
  // The tab and the backslash are there to show that fields are escaped before they are joined; a
  // raw tab in the name would add a column.
  const exam_disk::RecordText text{"0123456789", "张\t三", "VB\\1"};
  EXPECT_EQ(exam_disk::FormatRecordLine("dir/a\nb.nam", text, exam_disk::LineFormat::kTsv),
            "dir/a\\nb.nam\t0123456789\t张\\t三\tVB\\\\1\n");
  EXPECT_EQ(exam_disk::FormatRecordLine("a\"b.nam", text, exam_disk::LineFormat::kJson),
            "{\"file\":\"a\\\"b.nam\",\"ticket\":\"0123456789\",\"name\":\"张\\t三\","
            "\"paper_code\":\"VB\\\\1\"}\n");
  // Empty fields keep their tabs, so a line has four columns whatever the record holds.
  EXPECT_EQ(exam_disk::FormatRecordLine("f", {}, exam_disk::LineFormat::kTsv), "f\t\t\t\n");
}

struct AttributeCase {
  std::uint32_t bits;
  const char* names;
};

class Attributes : public testing::TestWithParam<AttributeCase> {};

// Names are joined by a blank from the lowest bit up.
TEST_P(Attributes, NamesTheBits) {
  EXPECT_EQ(exam_disk::AttributeNames(GetParam().bits), GetParam().names);
}

// 0x37 is 0x01 + 0x02 + 0x04 + 0x10 + 0x20, which gives five names. 0x82 is 0x02 + 0x80, and the
// bit without a name is shown in hex so that it is not lost. No bits at all gives a word rather
// than an empty string.
INSTANTIATE_TEST_SUITE_P(
    Bits, Attributes,
    testing::Values(AttributeCase{0x07, "read-only hidden system"}, AttributeCase{0x20, "archive"},
                    AttributeCase{0x00, "normal"},
                    AttributeCase{0x37, "read-only hidden system directory archive"},
                    AttributeCase{0x82, "hidden 0x80"}));

}  // namespace
