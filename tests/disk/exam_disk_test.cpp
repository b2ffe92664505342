#include "disk/exam_disk.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include "disk/io_error.h"
#include "disk/login_record.h"
#include "disk/record_layout.h"
#include "drive_kinds.h"
#include "test_support/drives.h"
#include "test_support/faulty_file_services.h"

namespace {

namespace fs = std::filesystem;
using disk_test::CaughtInOutError;
using disk_test::DriveKind;
using disk_test::HostDosAttributes;
using disk_test::HostEntryExists;
using disk_test::TestDrive;
using test_support::FaultyFileServices;
using test_support::ReadHostFile;
using test_support::WriteHostFile;

// Uses lstat, so a link or FIFO is described itself, and throws on failure, as a zero mode would
// let two failed calls compare equal.
mode_t HostMode(const fs::path& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) throw std::runtime_error("lstat " + path.string());
  return st.st_mode;
}

std::uint32_t Attributes(platform::FileServices& files, std::string_view path) {
  // Stays 0 if the call fails without setting it; the expectation then fails but the caller goes
  // on.
  std::uint32_t attributes = 0;
  EXPECT_EQ(files.GetFileAttributes(path, attributes), platform::kErrorSuccess) << path;
  return attributes;
}

class ExamDiskTest : public testing::TestWithParam<DriveKind> {
 protected:
  // gtest builds a new fixture for each test and parameter, so no tag or record carries over from
  // another test.
  TestDrive drive_{GetParam()};
  fs::path Host(const char* relative) const { return drive_.root() / relative; }
};

TEST_P(ExamDiskTest, EmptyDiskIsPresentWithoutTagOrRecord) {
  EXPECT_TRUE(disk::ExamDiskPresent(drive_.fs()));
  EXPECT_FALSE(disk::RunTagExists(drive_.fs()));
  EXPECT_FALSE(disk::LoginRecordExists(drive_.fs()));
  EXPECT_FALSE(disk::DirectoryPresent(drive_.fs(), disk::kRecordFolder));
}

TEST_P(ExamDiskTest, PlacedTagIsThirteenBytesInOneWriteWithExactlyReadOnlyHiddenSystem) {
  // Wrapped without a fault: the calls go through to the drive and are only recorded.
  FaultyFileServices counted(drive_.fs());
  EXPECT_EQ(disk::PlaceRunTag(counted), disk::TagPlacement::kPlaced);

  EXPECT_EQ(ReadHostFile(Host("RUN.TAG")), "Torvane KAM\r\n");
  // Eleven characters and CR LF make 13 bytes; one entry means the text was not written in pieces.
  EXPECT_EQ(counted.write_sizes(), std::vector<std::size_t>{13});
  EXPECT_EQ(counted.create_access(), std::vector{platform::FileAccess::kWrite});
  EXPECT_TRUE(counted.open_handles().empty());
  // 0x01 read-only, 0x02 hidden and 0x04 system, with no archive bit 0x20 added.
  EXPECT_EQ(Attributes(drive_.fs(), disk::kRunTagPath), 0x07u);
  EXPECT_EQ(HostDosAttributes(Host("RUN.TAG")), 0x07u);
  EXPECT_EQ(HostMode(Host("RUN.TAG")) & 0222, 0u);
  EXPECT_TRUE(disk::RunTagExists(drive_.fs()));
}

// Whatever another copy left under the name since RunTagExists was asked: this copy
// places nothing and changes nothing.
TEST_P(ExamDiskTest, TagCreatedMeanwhileByAnotherCopyIsLeftAsItIs) {
  // The leftovers are made on the host, without DOS attributes. Opening a FIFO for writing
  // normally waits for a reader, so that case would also hang if the tag's creation waited on it.
  const std::vector<std::pair<const char*, std::function<void(const fs::path&)>>> leftovers = {
      {"a tag", [](const fs::path& p) { WriteHostFile(p, "Torvane KAM\r\n"); }},
      {"a longer file", [](const fs::path& p) { WriteHostFile(p, std::string(100, 'x')); }},
      {"a FIFO", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); }},
  };
  for (const auto& [what, make] : leftovers) {
    SCOPED_TRACE(what);
    make(Host("RUN.TAG"));
    const mode_t mode = HostMode(Host("RUN.TAG"));
    EXPECT_EQ(disk::PlaceRunTag(drive_.fs()), disk::TagPlacement::kTakenByAnotherCopy);
    EXPECT_EQ(HostMode(Host("RUN.TAG")), mode);
    EXPECT_EQ(HostDosAttributes(Host("RUN.TAG")), std::nullopt);
    fs::remove(Host("RUN.TAG"));
  }
}

TEST_P(ExamDiskTest, RemoveRunTagDeletesAReadOnlyHiddenSystemTagAndRepeatsHarmlessly) {
  ASSERT_EQ(disk::PlaceRunTag(drive_.fs()), disk::TagPlacement::kPlaced);
  ASSERT_EQ(Attributes(drive_.fs(), disk::kRunTagPath), 0x07u);
  EXPECT_EQ(disk::RemoveRunTag(drive_.fs()), platform::kErrorSuccess);
  EXPECT_FALSE(HostEntryExists(Host("RUN.TAG")));
  EXPECT_FALSE(disk::RunTagExists(drive_.fs()));
  // The tag is already gone, and that counts as success, not as file-not-found.
  EXPECT_EQ(disk::RemoveRunTag(drive_.fs()), platform::kErrorSuccess);
  EXPECT_TRUE(disk::ExamDiskPresent(drive_.fs()));
}

TEST_P(ExamDiskTest, FolderNamedRunTagIsNoTagAndCannotBeReplaced) {
  fs::create_directory(Host("RUN.TAG"));
  EXPECT_FALSE(disk::RunTagExists(drive_.fs()));
  const auto error = CaughtInOutError([&] { (void)disk::PlaceRunTag(drive_.fs()); });
  ASSERT_TRUE(error);
  EXPECT_EQ(platform::Number(error->number()), 5u);
  EXPECT_EQ(error->text(), "File access denied");
  // A folder is no tag, so there is nothing to remove: the call succeeds and the folder stays.
  EXPECT_EQ(disk::RemoveRunTag(drive_.fs()), platform::kErrorSuccess);
  EXPECT_TRUE(fs::is_directory(Host("RUN.TAG")));
}

TEST_P(ExamDiskTest, AnyFileNamedLikeTheRecordCountsButAFolderDoesNot) {
  fs::create_directory(Host("Source"));
  EXPECT_TRUE(disk::DirectoryPresent(drive_.fs(), disk::kRecordFolder));
  fs::create_directory(Host("Source/test20.nam"));
  EXPECT_FALSE(disk::LoginRecordExists(drive_.fs()));
  EXPECT_FALSE(disk::DirectoryPresent(drive_.fs(), "A:\\Source\\nothing"));
  // The folder has to go first, as a file cannot take its name.
  fs::remove(Host("Source/test20.nam"));
  WriteHostFile(Host("Source/test20.nam"), disk::LoginRecordBytes("0123456789", "", "VB1"));
  EXPECT_TRUE(disk::LoginRecordExists(drive_.fs()));
  EXPECT_FALSE(disk::DirectoryPresent(drive_.fs(), disk::kRecordPath));
}

// What a login cut short leaves under the record's name is no login; one that cannot be
// read may be one, and counts.
struct RecordStateCase {
  const char* label;
  std::function<void(const fs::path& record)> make;
  disk::RecordState state;
};
// gtest finds this by argument type and prints the label in place of the object's raw bytes.
void PrintTo(const RecordStateCase& c, std::ostream* os) { *os << c.label; }

class RecordStateTest : public testing::TestWithParam<RecordStateCase> {};

// Uses the same ticket, name and code as the replacing login below, so both results compare with
// one value.
std::string Whole() { return disk::LoginRecordBytes("0123456789", "LI", "VB1"); }

TEST_P(RecordStateTest, OnlyAWholeOrUnreadableRecordIsALoginAndTheNextLoginReplacesTheRest) {
  TestDrive drive(DriveKind::kExt4Folder);
  fs::create_directory(drive.root() / "Source");
  GetParam().make(drive.root() / "Source" / "test20.nam");
  const disk::RecordState state = GetParam().state;
  EXPECT_EQ(disk::LoginRecordState(drive.fs()), state);
  EXPECT_EQ(disk::LoginRecordExists(drive.fs()),
            state == disk::RecordState::kWhole || state == disk::RecordState::kUnreadable);
  if (state == disk::RecordState::kNotWhole) {
    // The next login replaces it.
    disk::WriteLoginRecord(drive.fs(), "0123456789", "LI", "VB1");
    EXPECT_EQ(ReadHostFile(drive.root() / "Source" / "test20.nam"), Whole());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, RecordStateTest,
    testing::Values(
        RecordStateCase{"Whole", [](const fs::path& r) { WriteHostFile(r, Whole()); },
                        disk::RecordState::kWhole},
        RecordStateCase{"Empty", [](const fs::path& r) { WriteHostFile(r, ""); },
                        disk::RecordState::kNotWhole},
        RecordStateCase{"CutInACell",
                        [](const fs::path& r) { WriteHostFile(r, Whole().substr(0, 30)); },
                        disk::RecordState::kNotWhole},
        RecordStateCase{"CutAtACell",
                        [](const fs::path& r) { WriteHostFile(r, Whole().substr(0, 44)); },
                        disk::RecordState::kNotWhole},
        RecordStateCase{"TrailingBytes",
                        [](const fs::path& r) { WriteHostFile(r, Whole() + std::string(8, '\0')); },
                        disk::RecordState::kNotWhole},
        // Larger than any record: not read, so no login, however it begins.
        RecordStateCase{"OverOneMiB",
                        [](const fs::path& r) {
                          WriteHostFile(r, Whole() + std::string(disk::kMaxRecordFileSize, '\0'));
                        },
                        disk::RecordState::kNotWhole},
        RecordStateCase{"SymbolicLink",
                        [](const fs::path& r) { fs::create_symlink("/etc/hostname", r); },
                        disk::RecordState::kUnreadable}),
    [](const auto& info) { return std::string(info.param.label); });

INSTANTIATE_TEST_SUITE_P(Drives, ExamDiskTest,
                         testing::Values(DriveKind::kExt4Folder, DriveKind::kTmpfs),
                         [](const auto& info) { return disk_test::DriveKindName(info.param); });

// A symbolic link goes itself on removal; a file with another name stays, as removing it
// would first have to clear the read-only bit of what the other name shares.
// (Hard links need the outside file on the drive's own file system: a plain folder.)
TEST(ExamDiskLinksTest, TagPlantedAsALinkIsNeverWrittenOrReAttributedThrough) {
  // The removed field says whether RemoveRunTag is to take the name away: success and no tag, or
  // access denied and the tag still there.
  const struct {
    const char* what;
    void (*make)(const fs::path& target, const fs::path& link);
    bool removed;
  } links[] = {
      {"symbolic link", [](const fs::path& t, const fs::path& l) { fs::create_symlink(t, l); },
       true},
      {"hard link", [](const fs::path& t, const fs::path& l) { fs::create_hard_link(t, l); },
       false},
  };
  for (const auto& link : links) {
    SCOPED_TRACE(link.what);
    TestDrive drive(DriveKind::kExt4Folder);
    test_support::TempDir outside("outside");
    const fs::path target = outside.path() / "victim";
    WriteHostFile(target, "keep me");
    fs::permissions(target, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    // Taken after the mode change and before the link. In the hard-link case the second name still
    // stands at the last comparison, so the state can match only if it leaves out the link count.
    const auto before = test_support::HostFileStateOf(target);
    link.make(target, drive.root() / "RUN.TAG");

    EXPECT_TRUE(disk::RunTagExists(drive.fs()));
    EXPECT_EQ(disk::PlaceRunTag(drive.fs()), disk::TagPlacement::kTakenByAnotherCopy);
    EXPECT_EQ(disk::RemoveRunTag(drive.fs()),
              link.removed ? platform::kErrorSuccess : platform::kErrorAccessDenied);
    EXPECT_EQ(disk::RunTagExists(drive.fs()), !link.removed);

    EXPECT_EQ(test_support::HostFileStateOf(target), before);
  }
}

TEST(NoDiskTest, EveryTestIsFalseRemovalIsSilentAndNothingIsCreated) {
  test_support::TempDir parent("nodisk");
  // The parent exists but A does not, which stands for a drive with no disk in it.
  const fs::path root = parent.path() / "A";
  auto files = test_support::FileServicesOn(root);

  EXPECT_FALSE(disk::ExamDiskPresent(*files));
  EXPECT_FALSE(disk::RunTagExists(*files));
  EXPECT_FALSE(disk::LoginRecordExists(*files));
  EXPECT_FALSE(disk::DirectoryPresent(*files, disk::kRecordFolder));
  EXPECT_EQ(disk::RemoveRunTag(*files), platform::kErrorSuccess);
  // Placing the tag raises an input/output error, while the record write below stops at its folder
  // with a ProgramError.
  EXPECT_TRUE(CaughtInOutError([&] { (void)disk::PlaceRunTag(*files); }));
  try {
    disk::WriteLoginRecord(*files, "0123456789", "LI", "VB1");
    ADD_FAILURE() << "record written without a disk";
  } catch (const platform::ProgramError& e) {
    EXPECT_EQ(e.text(), "Cannot create A:\\Source");
  }
  // None of the calls may have made the drive's folder as a side effect.
  EXPECT_FALSE(HostEntryExists(root));
}

}  // namespace
