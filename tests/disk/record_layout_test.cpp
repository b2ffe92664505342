#include "disk/record_layout.h"

#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <string>

#include "record_bytes.h"
#include "record_fixtures.h"

namespace disk {

// Found by gtest through the type's namespace: a place as its two offsets, not raw bytes.
void PrintTo(const FieldPlace& place, std::ostream* os) {
  *os << "{length cell at " << place.length_offset << ", data at " << place.data_offset << "}";
}

}  // namespace disk

namespace {

using disk_test::FromHex;
using disk_test::RecordFixture;
using disk_test::ToHex;

std::string EncodedBytes(const RecordFixture& f) {
  return disk::LoginRecordBytes(f.ticket, f.name, f.paper_code);
}

// The fixture hex holds for one mask value, so under a different mask the fixture tests fail as
// well, and this failure names the cause.
TEST(RecordMaskTest, IsTheMaskTheFixturesWereComputedFor) {
  EXPECT_EQ(disk::RecordMask(), disk_test::kFixtureMask);
}

TEST(CellBytesTest, LeastSignificantByteFirst) {
  // The value's lowest byte, 0x01, must come first whatever the byte order of the host.
  EXPECT_EQ(disk::CellBytes(0x04030201u), std::string("\x01\x02\x03\x04", 4));
  EXPECT_EQ(disk::CellBytes(0xFFFFFFFFu), std::string(4, '\xFF'));
}

class RecordFixtureTest : public testing::TestWithParam<RecordFixture> {};

TEST_P(RecordFixtureTest, EncodesToTheHandComputedBytes) {
  const RecordFixture& f = GetParam();
  // Passing the fixture through FromHex and ToHex evens out its spacing, since its joined literals
  // have no blank where two source lines meet. Comparing text instead of bytes makes a mismatch
  // readable cell by cell.
  EXPECT_EQ(ToHex(EncodedBytes(f)), ToHex(FromHex(f.hex)));
}

TEST_P(RecordFixtureTest, DecodesTheHandComputedBytes) {
  const RecordFixture& f = GetParam();
  const disk::DecodeResult result = disk::DecodeLoginRecord(FromHex(f.hex));
  ASSERT_TRUE(result.ok()) << "problem at offset " << result.problem().offset;
  EXPECT_EQ(result.value().fields, (disk::LoginFields{f.ticket, f.name, f.paper_code}));
}

INSTANTIATE_TEST_SUITE_P(Records, RecordFixtureTest,
                         testing::Values(disk_test::EmptyNameFixture(),
                                         disk_test::InnerBlankFixture(),
                                         disk_test::ChineseNameFixture()),
                         [](const auto& info) { return std::string(info.param.label); });

struct PlacesCase {
  RecordFixture fixture;
  std::array<disk::FieldPlace, 3> places;  // length cell and first data cell of each field
};
void PrintTo(const PlacesCase& c, std::ostream* os) { *os << c.fixture.label; }

class FieldPlacesTest : public testing::TestWithParam<PlacesCase> {};

TEST_P(FieldPlacesTest, DecoderReportsWhereEachFieldLies) {
  const PlacesCase& c = GetParam();
  const disk::DecodeResult result = disk::DecodeLoginRecord(FromHex(c.fixture.hex));
  ASSERT_TRUE(result.ok()) << "problem at offset " << result.problem().offset;
  EXPECT_EQ(result.value().places, c.places);
  const disk::FieldPlace& code = result.value().PlaceOf(disk::RecordField::kPaperCode);
  // The last byte's index is size() - 1, so a fixture here needs a non-empty paper code, or the
  // subtraction wraps. For EmptyName, index 2 from data offset 52 gives 52 + 2 * 4 = 60, which is
  // 64 - 4.
  EXPECT_EQ(code.DataCellOffset(c.fixture.paper_code.size() - 1), FromHex(c.fixture.hex).size() - 4)
      << "the paper code's last byte is the file's last cell";
}

// Each pair is a length cell's offset and the offset of the data after it. For InnerBlank the
// seven name cells run from 48 to 76, so the code's length cell is at 76 and its data starts at
// 80.
INSTANTIATE_TEST_SUITE_P(
    Records, FieldPlacesTest,
    testing::Values(
        // An empty name's data would start where the paper code's length cell is.
        PlacesCase{disk_test::EmptyNameFixture(), {{{0, 4}, {44, 48}, {48, 52}}}},
        PlacesCase{disk_test::InnerBlankFixture(), {{{0, 4}, {44, 48}, {76, 80}}}},
        PlacesCase{disk_test::ChineseNameFixture(), {{{0, 4}, {44, 48}, {64, 68}}}}),
    [](const auto& info) { return std::string(info.param.fixture.label); });

TEST(RecordLayoutTest, EmptyNameIsItsLengthCellAlone) {
  const std::string bytes = EncodedBytes(disk_test::EmptyNameFixture());
  ASSERT_EQ(bytes.size(), 64u);
  // The explicit length of 8 keeps the embedded zero bytes, as a plain literal would end at the
  // first one.
  EXPECT_EQ(bytes.substr(44, 8), std::string("\0\0\0\0\x03\0\0\0", 8));
}

TEST(RecordLayoutTest, EveryByteValueRoundTrips) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  const std::string reversed(all.rbegin(), all.rend());
  const std::string bytes = disk::LoginRecordBytes(all, "", reversed);
  // Three length cells take 12 bytes, and the two 256-byte fields take one 4-byte cell per byte.
  ASSERT_EQ(bytes.size(), 12u + 4u * 512u);
  // The loop can include the length cells because 256 also fits in the lower two bytes.
  for (std::size_t at = 0; at < bytes.size(); at += disk::kCellSize) {
    EXPECT_EQ(bytes.substr(at + 2, 2), std::string(2, '\0')) << "upper half of the cell at " << at;
  }
  const disk::DecodeResult result = disk::DecodeLoginRecord(bytes);
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(result.value().fields, (disk::LoginFields{all, "", reversed}));
}

using disk::RecordField;
using Kind = disk::RecordProblemKind;

// The meaning of first and second depends on the kind. For kLengthBeyondFile they are the stated
// length and the whole cells left after the length cell; for kEndsInsideCell, first is the total
// file size; for kBytesAfterPaperCode, first is the number of bytes left over. For kUpperHalfSet
// and kNotAByte, first is the cell as stored, read low byte first.
struct MalformedCase {
  const char* label;
  std::string bytes;
  std::size_t offset;
  Kind kind;
  RecordField field;
  std::uint64_t first;
  std::uint64_t second;  // for kNotAByte, the cell unmasked
};
void PrintTo(const MalformedCase& c, std::ostream* os) { *os << c.label; }

// The 64-byte record of EmptyNameFixture with its cells replaced or cut: ticket length at
// 0, ticket data 4..40, name length 44, code length 48, code data 52..60.
std::string Base() { return FromHex(disk_test::EmptyNameFixture().hex); }
// The offset must be the start of a cell, and cell_hex must give exactly four bytes in file order,
// so "04000000" is the value 4. A different count would shift the later cells and spoil the
// offsets the cases expect.
std::string WithCell(std::size_t offset, std::string_view cell_hex) {
  std::string bytes = Base();
  bytes.replace(offset, 4, FromHex(cell_hex));
  return bytes;
}

class MalformedRecordTest : public testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedRecordTest, ReportsOffsetKindAndValues) {
  const MalformedCase& c = GetParam();
  const disk::DecodeResult result = disk::DecodeLoginRecord(c.bytes);
  ASSERT_FALSE(result.ok());
  std::uint64_t second = c.second;
  // The unmasked value is computed here, so the table's 0 for this kind is a placeholder. For
  // UnmaskedAbove255, 0x5b6a ^ 0x5A3C = 0x0156, which is 342 and too large for a byte.
  if (c.kind == Kind::kNotAByte) second = c.first ^ disk::RecordMask();
  EXPECT_EQ(result.problem(), (disk::RecordProblem{.offset = c.offset,
                                                   .kind = c.kind,
                                                   .field = c.field,
                                                   .first = c.first,
                                                   .second = second}));
}

constexpr RecordField kTicket = RecordField::kTicket;
constexpr RecordField kName = RecordField::kName;
constexpr RecordField kCode = RecordField::kPaperCode;

// A size that isn't a multiple of 4 is expected at the start of the partial cell with field
// kTicket, even at offset 60, which lies in the paper code. Length cases sit right at the limit:
// 16 bytes follow the name's length cell, so a length of 5 overruns the 4 cells there. A length of
// 4 fits but takes in the code's length cell at 48, whose plain 3 doesn't unmask to a byte.
INSTANTIATE_TEST_SUITE_P(
    Kinds, MalformedRecordTest,
    testing::Values(MalformedCase{"Empty", "", 0, Kind::kEndsBeforeLengthCell, kTicket, 0, 0},
                    MalformedCase{"PartialFirstCell", std::string("\x0a\x00", 2), 0,
                                  Kind::kEndsInsideCell, kTicket, 2, 0},
                    MalformedCase{"PartialLastCell", Base().substr(0, 63), 60,
                                  Kind::kEndsInsideCell, kTicket, 63, 0},
                    MalformedCase{"TrailingOddBytes", Base() + "\x01\x02", 64,
                                  Kind::kEndsInsideCell, kTicket, 66, 0},
                    MalformedCase{"EndsBeforeName", Base().substr(0, 44), 44,
                                  Kind::kEndsBeforeLengthCell, kName, 0, 0},
                    MalformedCase{"EndsBeforePaperCode", Base().substr(0, 48), 48,
                                  Kind::kEndsBeforeLengthCell, kCode, 0, 0},
                    MalformedCase{"EndsInsideTicket", Base().substr(0, 20), 0,
                                  Kind::kLengthBeyondFile, kTicket, 10, 4},
                    MalformedCase{"EndsInsidePaperCode", Base().substr(0, 56), 48,
                                  Kind::kLengthBeyondFile, kCode, 3, 1},
                    MalformedCase{"HugeTicketLength", WithCell(0, "ffffffff"), 0,
                                  Kind::kLengthBeyondFile, kTicket, 4294967295u, 15},
                    MalformedCase{"NameLengthSwallowsCode", WithCell(44, "04000000"), 48,
                                  Kind::kNotAByte, kName, 3, 0},
                    MalformedCase{"NameLengthOverrunsFile", WithCell(44, "05000000"), 44,
                                  Kind::kLengthBeyondFile, kName, 5, 4},
                    MalformedCase{"CodeLengthOneTooMany", WithCell(48, "04000000"), 48,
                                  Kind::kLengthBeyondFile, kCode, 4, 3},
                    MalformedCase{"UpperHalfSet", WithCell(4, "0e5a0100"), 4, Kind::kUpperHalfSet,
                                  kTicket, 0x00015a0e, 0},
                    MalformedCase{"UpperHalfSetInCode", WithCell(60, "0d5a0080"), 60,
                                  Kind::kUpperHalfSet, kCode, 0x80005a0d, 0},
                    MalformedCase{"UnmaskedZero", WithCell(8, "00000000"), 8, Kind::kNotAByte,
                                  kTicket, 0, 0},
                    MalformedCase{"UnmaskedAbove255", WithCell(52, "6a5b0000"), 52, Kind::kNotAByte,
                                  kCode, 0x5b6a, 0},
                    MalformedCase{"TrailingCell", Base() + std::string(4, '\0'), 64,
                                  Kind::kBytesAfterPaperCode, kTicket, 4, 0}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
