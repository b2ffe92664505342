// A full disk and a write-protected disk, on real tmpfs mounts.

#include <gtest/gtest.h>
#include <sys/mount.h>

#include <string>

#include "platform/drive.h"
#include "platform/file_services.h"
#include "test_support/drives.h"

namespace {

using namespace platform;
using test_support::Bytes;

TEST(FullDisk, AShortWriteIsStoredThenTheNextWriteGivesDiskFull) {
  auto mount = test_support::ScratchMount::Tmpfs(64 * 1024);
  auto fs = test_support::FileServicesOn(mount->path());
  FileHandle handle = kInvalidFileHandle;
  ASSERT_EQ(fs->CreateFile("A:\\big", FileAccess::kWrite, Disposition::kCreateAlways, handle),
            kErrorSuccess);
  const std::string data(256 * 1024, 'x');
  std::size_t written = 0;
  // One write call: it stores what fits and says so, it does not loop for the rest.
  ASSERT_EQ(fs->WriteFile(handle, Bytes(data), written), kErrorSuccess);
  EXPECT_GT(written, 0u);
  EXPECT_LT(written, data.size());
  EXPECT_EQ(std::filesystem::file_size(mount->path() / "big"), written);
  EXPECT_EQ(fs->WriteFile(handle, Bytes(data), written), kErrorDiskFull);
  EXPECT_EQ(written, 0u);
  EXPECT_EQ(fs->CloseHandle(handle), kErrorSuccess);
}

TEST(WriteProtectedDisk, ChangesGiveWriteProtectAndReadingStillWorks) {
  auto mount = test_support::ScratchMount::Tmpfs(1 << 20);
  auto fs = test_support::FileServicesOn(mount->path());
  FileHandle handle = kInvalidFileHandle;
  ASSERT_EQ(fs->CreateFile("A:\\RUN.TAG", FileAccess::kWrite, Disposition::kCreateAlways, handle),
            kErrorSuccess);
  ASSERT_EQ(fs->CloseHandle(handle), kErrorSuccess);
  ASSERT_EQ(fs->CreateDirectory("A:\\Source"), kErrorSuccess);

  mount->RemountReadOnly();
  EXPECT_EQ(fs->CreateFile("A:\\new", FileAccess::kWrite, Disposition::kCreateAlways, handle),
            kErrorWriteProtect);
  EXPECT_EQ(fs->CreateFile("A:\\Source\\test20.nam", FileAccess::kWrite, Disposition::kCreateAlways,
                           handle),
            kErrorWriteProtect);
  EXPECT_EQ(fs->CreateFile("A:\\RUN.TAG", FileAccess::kWrite, Disposition::kCreateAlways, handle),
            kErrorWriteProtect);
  EXPECT_EQ(fs->CreateFile("A:\\new", FileAccess::kWrite, Disposition::kCreateNew, handle),
            kErrorWriteProtect);
  EXPECT_EQ(fs->MoveFileEx("A:\\RUN.TAG", "A:\\Source\\x", kMoveFileWriteThrough),
            kErrorWriteProtect);
  EXPECT_EQ(fs->CreateDirectory("A:\\Other"), kErrorWriteProtect);
  EXPECT_EQ(fs->SetFileAttributes("A:\\RUN.TAG", 0x07), kErrorWriteProtect);
  EXPECT_EQ(fs->DeleteFile("A:\\RUN.TAG"), kErrorWriteProtect);
  std::uint32_t bits = 0;
  EXPECT_EQ(fs->FindFile("A:\\RUN.TAG", bits), kErrorSuccess);
  EXPECT_EQ(fs->GetFileAttributes("A:\\Source", bits), kErrorSuccess);
  EXPECT_EQ(bits, kAttrDirectory);

  mount->RemountReadWrite();
  EXPECT_EQ(fs->DeleteFile("A:\\RUN.TAG"), kErrorSuccess);
}

}  // namespace

namespace {

// The floppy's mount point: a disk only while a file system is mounted on it, and what a
// held drive does when the disk goes between two steps.
class MountPointDrive : public testing::Test {
 protected:
  MountPointDrive() {
    std::filesystem::create_directory(point_);
    drive_ = DriveA::MountPoint(point_);
  }
  ~MountPointDrive() override {
    while (umount2(point_.c_str(), MNT_DETACH) == 0) {
    }
  }
  void Mount() {
    ASSERT_EQ(mount("tmpfs", point_.c_str(), "tmpfs", 0, "size=1m,mode=0755"), 0)
        << "mounting tmpfs needs root";
  }

  test_support::TempDir parent_{"point"};
  std::filesystem::path point_ = parent_.path() / "floppy0";
  DriveA drive_;
};

TEST_F(MountPointDrive, TheBareFolderIsNoDiskAndNothingIsCreatedInIt) {
  auto fs = MakeFileServices(drive_);
  std::uint32_t bits = 0;
  EXPECT_EQ(fs->GetFileAttributes("A:\\", bits), kErrorNotReady);
  EXPECT_EQ(fs->HoldDrive(), kErrorNotReady);
  FileHandle handle = kInvalidFileHandle;
  EXPECT_EQ(fs->CreateFile("A:\\probe", FileAccess::kWrite, Disposition::kCreateNew, handle),
            kErrorNotReady);
  EXPECT_EQ(fs->CreateDirectory("A:\\Source"), kErrorNotReady);
  EXPECT_TRUE(std::filesystem::is_empty(point_));
  Mount();
  EXPECT_EQ(fs->GetFileAttributes("A:\\", bits), kErrorSuccess);
  EXPECT_EQ(bits, kAttrDirectory);
}

// Taken off between two steps of a held drive, the disk still takes the later steps
// (where Linux keeps a lazily unmounted file system while it is open); they never reach
// the bare folder. Once released, the drive is empty.
TEST_F(MountPointDrive, AHeldDriveKeepsItsDiskAcrossAnUnmount) {
  Mount();
  auto fs = MakeFileServices(drive_);
  ASSERT_EQ(fs->HoldDrive(), kErrorSuccess);
  ASSERT_EQ(fs->CreateDirectory("A:\\Source"), kErrorSuccess);
  ASSERT_EQ(umount2(point_.c_str(), MNT_DETACH), 0);
  FileHandle handle = kInvalidFileHandle;
  ASSERT_EQ(
      fs->CreateFile("A:\\Source\\probe", FileAccess::kWrite, Disposition::kCreateNew, handle),
      kErrorSuccess);
  EXPECT_EQ(fs->CloseHandle(handle), kErrorSuccess);
  EXPECT_EQ(fs->FlushFolder("A:\\Source"), kErrorSuccess);
  EXPECT_EQ(fs->MoveFileEx("A:\\Source\\probe", "A:\\Source\\moved", kMoveFileWriteThrough),
            kErrorSuccess);
  EXPECT_EQ(fs->DeleteFile("A:\\Source\\moved"), kErrorSuccess);
  fs->ReleaseDrive();
  EXPECT_TRUE(std::filesystem::is_empty(point_));
  std::uint32_t bits = 0;
  EXPECT_EQ(fs->GetFileAttributes("A:\\Source", bits), kErrorNotReady);
}

}  // namespace
