#include "disk/login_record.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "disk/exam_disk.h"
#include "disk/io_error.h"
#include "drive_kinds.h"
#include "faulty_file_services.h"
#include "record_bytes.h"
#include "record_fixtures.h"
#include "test_support/drives.h"

namespace {

namespace fs = std::filesystem;
using disk_test::DriveKind;
using disk_test::Fault;
using disk_test::FaultOp;
using disk_test::FaultyFileServices;
using disk_test::FromHex;
using disk_test::HostEntryExists;
using disk_test::RecordFixture;
using disk_test::TestDrive;
using disk_test::ToHex;
using platform::WinError;
using test_support::ReadHostFile;
using test_support::WriteHostFile;

void Write(platform::FileServices& files, const RecordFixture& f) {
  disk::WriteLoginRecord(files, f.ticket, f.name, f.paper_code);
}

class RecordOnDriveTest : public testing::TestWithParam<std::tuple<DriveKind, RecordFixture>> {
 protected:
  TestDrive drive_{std::get<0>(GetParam())};
  const RecordFixture& fixture() const { return std::get<1>(GetParam()); }
};

TEST_P(RecordOnDriveTest, WritesTheHandComputedBytesOneCellPerWrite) {
  FaultyFileServices counted(drive_.fs());
  Write(counted, fixture());

  const std::string expected = FromHex(fixture().hex);
  EXPECT_TRUE(fs::is_directory(drive_.root() / "Source"));
  EXPECT_EQ(ToHex(ReadHostFile(drive_.root() / "Source/test20.nam")), ToHex(expected));
  EXPECT_EQ(counted.write_sizes(), std::vector<std::size_t>(expected.size() / 4, 4));
  EXPECT_EQ(counted.create_access(), std::vector{platform::FileAccess::kReadWrite});
  EXPECT_TRUE(counted.open_handles().empty());
  EXPECT_TRUE(disk::LoginRecordExists(drive_.fs()));
}

INSTANTIATE_TEST_SUITE_P(
    Drives, RecordOnDriveTest,
    testing::Combine(testing::Values(DriveKind::kExt4Folder, DriveKind::kTmpfs),
                     testing::Values(disk_test::EmptyNameFixture(), disk_test::InnerBlankFixture(),
                                     disk_test::ChineseNameFixture())),
    [](const auto& info) {
      return disk_test::DriveKindName(std::get<0>(info.param)) + "_" +
             std::get<1>(info.param).label;
    });

TEST(LoginRecordTest, WritingAgainReplacesTheWholeFile) {
  TestDrive drive(DriveKind::kExt4Folder);
  Write(drive.fs(), disk_test::InnerBlankFixture());
  Write(drive.fs(), disk_test::EmptyNameFixture());
  EXPECT_EQ(ToHex(ReadHostFile(drive.root() / "Source/test20.nam")),
            ToHex(FromHex(disk_test::EmptyNameFixture().hex)));
}

TEST(LoginRecordTest, FileNamedSourceGivesCannotCreate) {
  TestDrive drive(DriveKind::kExt4Folder);
  WriteHostFile(drive.root() / "Source", "not a folder");
  try {
    Write(drive.fs(), disk_test::EmptyNameFixture());
    ADD_FAILURE() << "no error raised";
  } catch (const disk::InOutError& e) {
    ADD_FAILURE() << "input/output error " << e.number() << " in place of the folder error";
  } catch (const platform::ProgramError& e) {
    EXPECT_EQ(e.text(), "Cannot create A:\\Source");
  }
  EXPECT_EQ(ReadHostFile(drive.root() / "Source"), "not a folder");
}

TEST(LoginRecordTest, LinksPlantedForFolderOrRecordAreNeverWrittenThrough) {
  test_support::TempDir outside("outside");
  const fs::path victim = outside.path() / "victim";
  WriteHostFile(victim, "keep me");
  const fs::path victim_dir = outside.path() / "dir";
  fs::create_directory(victim_dir);

  TestDrive folder_link(DriveKind::kExt4Folder);
  fs::create_directory_symlink(victim_dir, folder_link.root() / "Source");
  EXPECT_THROW(Write(folder_link.fs(), disk_test::EmptyNameFixture()), platform::ProgramError);

  TestDrive record_link(DriveKind::kExt4Folder);
  fs::create_directory(record_link.root() / "Source");
  fs::create_symlink(victim, record_link.root() / "Source/test20.nam");
  try {
    Write(record_link.fs(), disk_test::EmptyNameFixture());
    ADD_FAILURE() << "record written through a link";
  } catch (const disk::InOutError& e) {
    EXPECT_EQ(e.number(), platform::kErrorAccessDenied);
  }

  EXPECT_TRUE(fs::is_empty(victim_dir));
  EXPECT_EQ(ReadHostFile(victim), "keep me");
  EXPECT_TRUE(fs::is_symlink(record_link.root() / "Source/test20.nam"));
}

// A fault at every create, cell write and close of a whole record: the error that fault
// gives, no record left behind, every handle closed once, and a retry that writes it all.
struct RecordFaultCase {
  std::string label;
  Fault fault;
  platform::WinError number;
  std::string text;
};
void PrintTo(const RecordFaultCase& c, std::ostream* os) { *os << c.label; }

std::vector<RecordFaultCase> RecordFaultCases() {
  const std::size_t cells = FromHex(disk_test::InnerBlankFixture().hex).size() / 4;
  std::vector<RecordFaultCase> cases = {
      {"Create5", {FaultOp::kCreate, 1, WinError{5}}, WinError{5}, "File access denied"},
      {"Create19", {FaultOp::kCreate, 1, WinError{19}}, WinError{19}, "I/O error 19"},
      {"Close21", {FaultOp::kClose, 1, WinError{21}}, WinError{21}, "I/O error 21"},
      {"Close112", {FaultOp::kClose, 1, WinError{112}}, WinError{112}, "I/O error 112"},
  };
  for (int n = 1; n <= static_cast<int>(cells); ++n) {
    cases.push_back({"Write" + std::to_string(n) + "Refused",
                     {FaultOp::kWrite, n, n % 2 == 0 ? WinError{112} : WinError{21}},
                     n % 2 == 0 ? WinError{112} : WinError{21},
                     n % 2 == 0 ? "I/O error 112" : "I/O error 21"});
    cases.push_back({"Write" + std::to_string(n) + "Short",
                     {FaultOp::kWrite, n, {}, true},
                     WinError{101},
                     "Disk full"});
  }
  return cases;
}

class RecordFaultTest : public testing::TestWithParam<RecordFaultCase> {
 protected:
  TestDrive drive_{DriveKind::kExt4Folder};
};

TEST_P(RecordFaultTest, LeavesNoIncompleteRecordAndARetryWritesItAll) {
  const RecordFaultCase& c = GetParam();
  const RecordFixture f = disk_test::InnerBlankFixture();
  // An earlier complete record must not survive a failed rewrite either.
  Write(drive_.fs(), disk_test::EmptyNameFixture());

  FaultyFileServices faulty(drive_.fs(), c.fault);
  try {
    Write(faulty, f);
    ADD_FAILURE() << "no error raised";
  } catch (const disk::InOutError& e) {
    EXPECT_EQ(e.number(), c.number);
    EXPECT_EQ(e.text(), c.text);
  }
  EXPECT_TRUE(faulty.fault_fired());
  EXPECT_TRUE(faulty.open_handles().empty());
  EXPECT_EQ(faulty.foreign_closes(), 0);
  if (c.fault.op == FaultOp::kWrite) {
    EXPECT_EQ(faulty.full_writes(), c.fault.nth - 1) << "writing went on after the failure";
  }
  if (c.fault.op != FaultOp::kCreate) {
    EXPECT_FALSE(HostEntryExists(drive_.root() / "Source/test20.nam"));
    EXPECT_FALSE(disk::LoginRecordExists(drive_.fs()));
  }

  Write(drive_.fs(), f);
  EXPECT_EQ(ToHex(ReadHostFile(drive_.root() / "Source/test20.nam")), ToHex(FromHex(f.hex)));
}

INSTANTIATE_TEST_SUITE_P(EveryStep, RecordFaultTest, testing::ValuesIn(RecordFaultCases()),
                         [](const auto& info) { return info.param.label; });

}  // namespace
