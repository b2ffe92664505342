/*
 * Checks the text that goes with an I/O error number, then makes run tag placing fail at one step
 * after another. Each placing runs through a wrapper that injects the fault, while the later
 * checks, the removal and the second placing use the drive's own file services, out of the fault's
 * reach.
 */
#include <gtest/gtest.h>

#include <string>

#include "disk/exam_disk.h"
#include "disk/io_error.h"
#include "drive_kinds.h"
#include "test_support/drives.h"
#include "test_support/faulty_file_services.h"

namespace {

using disk_test::DriveKind;
using disk_test::TestDrive;
using platform::WinError;
using test_support::Fault;
using test_support::FaultOp;
using test_support::FaultyFileServices;

struct ErrorTextCase {
  std::uint32_t number;
  const char* text;
};
void PrintTo(const ErrorTextCase& c, std::ostream* os) { *os << c.number; }

class IoErrorTextTest : public testing::TestWithParam<ErrorTextCase> {};

TEST_P(IoErrorTextTest, NumberGivesItsText) {
  const platform::WinError number{GetParam().number};
  EXPECT_EQ(disk::InOutError(number).text(), GetParam().text);
  EXPECT_EQ(disk::InOutError(number).number(), number);
}

// Numbers 19, 21 and 112 have no wording of their own and fall back to "I/O error N"; 112 in
// particular does not share the "Disk full" of 101.
INSTANTIATE_TEST_SUITE_P(
    Table, IoErrorTextTest,
    testing::Values(ErrorTextCase{2, "File not found"}, ErrorTextCase{3, "Invalid filename"},
                    ErrorTextCase{4, "Too many open files"}, ErrorTextCase{5, "File access denied"},
                    ErrorTextCase{100, "Read beyond end of file"}, ErrorTextCase{101, "Disk full"},
                    ErrorTextCase{106, "Invalid numeric input"}, ErrorTextCase{19, "I/O error 19"},
                    ErrorTextCase{21, "I/O error 21"}, ErrorTextCase{112, "I/O error 112"}));

// A tag whose placing failed is closed, carries none of the tag's attributes, and is
// removed by RemoveRunTag; a later placing succeeds.
struct TagFaultCase {
  const char* label;
  Fault fault;
  platform::WinError number;
  const char* text;
  // Whether the failed placing leaves a file behind; false only where the create itself failed.
  bool file_left;
};
void PrintTo(const TagFaultCase& c, std::ostream* os) { *os << c.label; }

class RunTagFaultTest : public testing::TestWithParam<TagFaultCase> {
 protected:
  TestDrive drive_{DriveKind::kExt4Folder};
};

TEST_P(RunTagFaultTest, FailedPlacingClosesTheTagAndRemovalDeletesIt) {
  const TagFaultCase& c = GetParam();
  FaultyFileServices faulty(drive_.fs(), c.fault);
  try {
    (void)disk::PlaceRunTag(faulty);
    // Does not end the test, so the handle and clean-up checks below still run.
    ADD_FAILURE() << "no error raised";
  } catch (const disk::InOutError& e) {
    EXPECT_EQ(e.number(), c.number);
    EXPECT_EQ(e.text(), c.text);
  }
  // Without this, an error raised for another reason could pass for the injected one.
  EXPECT_TRUE(faulty.fault_fired());
  EXPECT_TRUE(faulty.open_handles().empty()) << "the tag's handle was left open";
  EXPECT_EQ(faulty.foreign_closes(), 0);
  EXPECT_EQ(disk::RunTagExists(drive_.fs()), c.file_left);
  if (c.file_left) {
    std::uint32_t attributes = 0;
    // Must stop the test on failure: attributes would stay 0 and the next check would pass without
    // having read anything.
    ASSERT_EQ(drive_.fs().GetFileAttributes(disk::kRunTagPath, attributes),
              platform::kErrorSuccess);
    // Looks at the low three bits only: 0x20 passes, 0x01 fails.
    EXPECT_EQ(attributes & 0x07u, 0u);
  }

  // Success is expected even after Create5, where there is no file to delete.
  EXPECT_EQ(disk::RemoveRunTag(drive_.fs()), platform::kErrorSuccess);
  EXPECT_FALSE(disk_test::HostEntryExists(drive_.root() / "RUN.TAG"));

  // Comes after the removal, so it starts from a drive without the tag.
  EXPECT_EQ(disk::PlaceRunTag(drive_.fs()), disk::TagPlacement::kPlaced);
  EXPECT_EQ(test_support::ReadHostFile(drive_.root() / "RUN.TAG"), "Torvane KAM\r\n");
}

// WriteShort injects no error number, so the 101 it expects has to come from the short count.
// Close21 still demands that no handle stays open, although the close reported an error.
INSTANTIATE_TEST_SUITE_P(
    Steps, RunTagFaultTest,
    testing::Values(
        TagFaultCase{"Create5",
                     {FaultOp::kCreate, 1, WinError{5}},
                     WinError{5},
                     "File access denied",
                     false},
        TagFaultCase{
            "Write112", {FaultOp::kWrite, 1, WinError{112}}, WinError{112}, "I/O error 112", true},
        TagFaultCase{
            "WriteShort", {FaultOp::kWrite, 1, {}, true}, WinError{101}, "Disk full", true},
        TagFaultCase{"FlushRoot21",
                     {FaultOp::kFlushFolder, 1, WinError{21}},
                     WinError{21},
                     "I/O error 21",
                     true},
        TagFaultCase{
            "Close21", {FaultOp::kClose, 1, WinError{21}}, WinError{21}, "I/O error 21", true}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
