// A full disk and a write-protected disk, on real tmpfs mounts.

#include <gtest/gtest.h>

#include <string>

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
