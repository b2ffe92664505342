#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "disk/exam_disk.h"
#include "disk/io_error.h"
#include "disk/login_record.h"
#include "disk/record_layout.h"
#include "drive_kinds.h"
#include "test_support/drives.h"
#include "test_support/faulty_file_services.h"

// Failures the kernel gives, on real tmpfs mounts: a full disk and a write-protected one.

namespace {

namespace fs = std::filesystem;
using disk::LoginRecordBytes;
using disk_test::CaughtInOutError;
using disk_test::DriveKind;
using disk_test::HostEntryExists;
using disk_test::TestDrive;
using test_support::FaultOp;
using test_support::FaultyFileServices;
using test_support::ReadHostFile;

constexpr std::size_t kPage = 4096;

// Fills the drive with a host file until the kernel says ENOSPC, then gives back
// free_pages whole pages. Returns the filler's path.
fs::path Fill(const fs::path& root, std::size_t free_pages) {
  const fs::path filler = root / "filler";
  const int fd = open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) throw std::runtime_error("cannot create the filler");
  const std::string chunk(kPage, 'f');
  std::size_t size = 0;
  for (;;) {
    const ssize_t n = write(fd, chunk.data(), chunk.size());
    if (n < 0 && errno == ENOSPC) break;
    if (n <= 0) throw std::runtime_error("filler write failed");
    size += static_cast<std::size_t>(n);
  }
  const std::size_t pages = (size + kPage - 1) / kPage;
  if (pages < free_pages) throw std::runtime_error("drive too small to fill");
  if (ftruncate(fd, static_cast<off_t>((pages - free_pages) * kPage)) != 0) {
    throw std::runtime_error("cannot shrink the filler");
  }
  close(fd);
  return filler;
}

TEST(FullDiskTest, RecordFailsMidWayWith112AndLeavesNothing) {
  TestDrive drive(DriveKind::kTmpfs, 64 * 1024);
  fs::create_directory(drive.root() / "Source");
  const fs::path filler = Fill(drive.root(), 1);
  // Three pages of cells against one free page: the first cells are stored, a later one is
  // refused.
  const std::string name(2500, 'N');
  FaultyFileServices counted(drive.fs());
  const auto error =
      CaughtInOutError([&] { disk::WriteLoginRecord(counted, "0123456789", name, "VB1"); });
  ASSERT_TRUE(error);
  EXPECT_EQ(platform::Number(error->number()), 112u);
  EXPECT_EQ(error->text(), "I/O error 112");
  EXPECT_GT(counted.full_writes(), 0) << "the disk was full before the record began";
  EXPECT_LT(counted.full_writes(), 2513 + 3);
  EXPECT_TRUE(counted.open_handles().empty());
  EXPECT_FALSE(HostEntryExists(drive.root() / "Source/test20.nam"));
  EXPECT_FALSE(disk::LoginRecordExists(drive.fs()));

  fs::remove(filler);
  disk::WriteLoginRecord(drive.fs(), "0123456789", name, "VB1");
  EXPECT_EQ(ReadHostFile(drive.root() / "Source/test20.nam"),
            LoginRecordBytes("0123456789", name, "VB1"));
}

TEST(FullDiskTest, RunTagWriteRefusedWith112IsClosedAndRemovable) {
  TestDrive drive(DriveKind::kTmpfs, 64 * 1024);
  Fill(drive.root(), 0);
  FaultyFileServices counted(drive.fs());
  const auto error = CaughtInOutError([&] { (void)disk::PlaceRunTag(counted); });
  ASSERT_TRUE(error);
  EXPECT_EQ(error->text(), "I/O error 112");
  EXPECT_TRUE(counted.open_handles().empty());
  EXPECT_EQ(disk::RemoveRunTag(drive.fs()), platform::kErrorSuccess);
  EXPECT_FALSE(HostEntryExists(drive.root() / "RUN.TAG"));
}

TEST(WriteProtectedDiskTest, TagAndRecordGive19AndNothingChanges) {
  TestDrive drive(DriveKind::kTmpfs);
  fs::create_directory(drive.root() / "Source");
  drive.mount().RemountReadOnly();

  ASSERT_TRUE(disk::ExamDiskPresent(drive.fs()));
  const auto tag_error = CaughtInOutError([&] { (void)disk::PlaceRunTag(drive.fs()); });
  ASSERT_TRUE(tag_error);
  EXPECT_EQ(platform::Number(tag_error->number()), 19u);
  EXPECT_EQ(tag_error->text(), "I/O error 19");

  const auto record_error =
      CaughtInOutError([&] { disk::WriteLoginRecord(drive.fs(), "0123456789", "LI", "VB1"); });
  ASSERT_TRUE(record_error);
  EXPECT_EQ(platform::Number(record_error->number()), 19u);
  EXPECT_EQ(record_error->text(), "I/O error 19");

  EXPECT_FALSE(HostEntryExists(drive.root() / "RUN.TAG"));
  EXPECT_TRUE(fs::is_empty(drive.root() / "Source"));
}

TEST(WriteProtectedDiskTest, TagPlacedBeforeStaysAndRemovalIsSilent) {
  TestDrive drive(DriveKind::kTmpfs);
  ASSERT_EQ(disk::PlaceRunTag(drive.fs()), disk::TagPlacement::kPlaced);
  drive.mount().RemountReadOnly();
  // The removal raises nothing and tells why the tag stays.
  EXPECT_EQ(disk::RemoveRunTag(drive.fs()), platform::kErrorWriteProtect);
  EXPECT_TRUE(disk::RunTagExists(drive.fs()));
  try {
    disk::WriteLoginRecord(drive.fs(), "0123456789", "LI", "VB1");
    ADD_FAILURE() << "no error raised";
  } catch (const disk::FolderCreationError& e) {
    EXPECT_EQ(e.text(), "Cannot create A:\\Source");
    EXPECT_EQ(e.number(), platform::kErrorWriteProtect);
  }
}

// A disk the kernel remounted read-only when it found damage, here left by a cut login (a
// record of 0 bytes and a stale temporary): the candidate gets "I/O error 19" from each
// attempt, one refused call each, and the disk is left exactly as it was for staff.
TEST(WriteProtectedDiskTest, ADamagedDiskGives19AndIsLeftAsItWas) {
  TestDrive drive(DriveKind::kTmpfs);
  fs::create_directory(drive.root() / "Source");
  test_support::WriteHostFile(drive.root() / "Source" / "test20.nam", "");
  test_support::WriteHostFile(drive.root() / "Source" / "~TEST20.TMP",
                              LoginRecordBytes("0123456789", "LI", "VB1").substr(0, 20));
  drive.mount().RemountReadOnly();
  const auto before = test_support::HostFileStateOf(drive.root() / "Source" / "~TEST20.TMP");

  FaultyFileServices counted(drive.fs());
  EXPECT_FALSE(disk::LoginRecordExists(counted));  // the welcome window stays
  for (int attempt = 0; attempt < 2; ++attempt) {
    const auto tag_error = CaughtInOutError([&] { (void)disk::PlaceRunTag(counted); });
    ASSERT_TRUE(tag_error);
    EXPECT_EQ(tag_error->text(), "I/O error 19");
    const auto record_error =
        CaughtInOutError([&] { disk::WriteLoginRecord(counted, "0123456789", "LI", "VB1"); });
    ASSERT_TRUE(record_error);
    EXPECT_EQ(record_error->text(), "I/O error 19");
  }
  // Per attempt: the tag's create, and the stale temporary's deletion, each refused once.
  EXPECT_EQ(counted.calls(FaultOp::kCreate), 2);
  EXPECT_EQ(counted.calls(FaultOp::kDelete), 2);
  EXPECT_EQ(counted.calls(FaultOp::kWrite), 0);
  EXPECT_EQ(ReadHostFile(drive.root() / "Source" / "test20.nam"), "");
  EXPECT_EQ(test_support::HostFileStateOf(drive.root() / "Source" / "~TEST20.TMP"), before);
  EXPECT_FALSE(HostEntryExists(drive.root() / "RUN.TAG"));
}

}  // namespace
