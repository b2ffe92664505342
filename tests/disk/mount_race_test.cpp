// Drive A: as a mount point that a file system is mounted on and taken off, over and
// over, while the disk layer places run tags and writes login records: every step lands
// on a mounted disk or fails, and nothing ever lands in the bare folder beneath.
// EXAM_MOUNT_RACE_SECONDS sets how long it runs (60 s unless set).

#include <gtest/gtest.h>
#include <sys/mount.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "disk/exam_disk.h"
#include "disk/login_record.h"
#include "platform/drive.h"
#include "platform/program_error.h"
#include "test_support/drives.h"

namespace {

namespace fs = std::filesystem;

std::chrono::seconds RunTime() {
  const char* set = std::getenv("EXAM_MOUNT_RACE_SECONDS");
  return std::chrono::seconds(set != nullptr && *set != '\0' ? std::atoi(set) : 60);
}

std::string Listing(const fs::path& folder) {
  std::string names;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    names += entry.path().string() + "\n";
  }
  return names;
}

TEST(MountRace, NothingLandsInTheBareMountPoint) {
  test_support::TempDir parent("race");
  const fs::path point = parent.path() / "floppy0";
  fs::create_directory(point);
  ASSERT_EQ(mount("tmpfs", point.c_str(), "tmpfs", 0, "size=1m,mode=0755"), 0)
      << "mounting tmpfs needs root: " << std::strerror(errno);
  ASSERT_EQ(umount2(point.c_str(), MNT_DETACH), 0);

  std::atomic<bool> stop{false};
  std::atomic<long> mounts{0};
  std::thread mounter([&] {
    while (!stop) {
      if (mount("tmpfs", point.c_str(), "tmpfs", 0, "size=1m,mode=0755") != 0) continue;
      ++mounts;
      std::this_thread::yield();
      (void)umount2(point.c_str(), MNT_DETACH);
    }
  });

  const platform::DriveA drive = platform::DriveA::MountPoint(point);
  long records = 0, tags = 0, refused = 0;
  const auto end = std::chrono::steady_clock::now() + RunTime();
  while (std::chrono::steady_clock::now() < end) {
    const auto files = platform::MakeFileServices(drive);
    try {
      if (disk::PlaceRunTag(*files) == disk::TagPlacement::kPlaced) ++tags;
      (void)disk::RemoveRunTag(*files);
    } catch (const platform::ProgramError&) {
      ++refused;
    }
    try {
      disk::WriteLoginRecord(*files, "0123456789", "LI", "VB1");
      ++records;
    } catch (const platform::ProgramError&) {
      ++refused;
    }
  }
  stop = true;
  mounter.join();
  while (umount2(point.c_str(), MNT_DETACH) == 0) {
  }

  EXPECT_TRUE(fs::is_empty(point)) << "in the bare mount point:\n" << Listing(point);
  // Both sides of the race were seen: work done on a mounted disk, and refused without one.
  EXPECT_GT(mounts, 0);
  EXPECT_GT(records, 0);
  EXPECT_GT(tags, 0);
  EXPECT_GT(refused, 0);
  std::printf("mount race: %ld mounts, %ld records, %ld tags placed, %ld steps refused\n",
              mounts.load(), records, tags, refused);
}

}  // namespace
