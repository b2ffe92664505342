// Logins under a storm of timer signals whose handler is installed without SA_RESTART, so
// that a blocking call the signal interrupts returns EINTR instead of going on: every call
// that can be interrupted is repeated, so each login writes the whole record and raises
// nothing, and the tag comes and goes as always.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/time.h>

#include <atomic>
#include <string>

#include "disk/exam_disk.h"
#include "disk/login_record.h"
#include "disk/record_layout.h"
#include "drive_kinds.h"
#include "test_support/drives.h"

namespace {

using disk_test::DriveKind;
using disk_test::TestDrive;

std::atomic<long> signals{0};

void Count(int) { signals.fetch_add(1, std::memory_order_relaxed); }

// SIGALRM every 50 µs while it lives, without SA_RESTART.
class SignalStorm {
 public:
  SignalStorm() {
    struct sigaction action {};
    action.sa_handler = Count;
    action.sa_flags = 0;
    sigemptyset(&action.sa_mask);
    EXPECT_EQ(sigaction(SIGALRM, &action, &previous_), 0);
    const itimerval every{{0, 50}, {0, 50}};
    EXPECT_EQ(setitimer(ITIMER_REAL, &every, nullptr), 0);
  }
  ~SignalStorm() {
    const itimerval off{};
    setitimer(ITIMER_REAL, &off, nullptr);
    sigaction(SIGALRM, &previous_, nullptr);
  }

 private:
  struct sigaction previous_ {};
};

class SignalStormTest : public testing::TestWithParam<DriveKind> {};

TEST_P(SignalStormTest, EveryLoginWritesTheWholeRecord) {
  TestDrive drive(GetParam());
  const long before = signals.load();
  {
    const SignalStorm storm;
    for (int i = 0; i < 300; ++i) {
      const std::string ticket = std::to_string(1000000000 + i);
      ASSERT_EQ(disk::PlaceRunTag(drive.fs()), disk::TagPlacement::kPlaced) << "login " << i;
      ASSERT_NO_THROW(disk::WriteLoginRecord(drive.fs(), ticket, "LI", "VB1")) << "login " << i;
      ASSERT_EQ(disk::RemoveRunTag(drive.fs()), platform::kErrorSuccess) << "login " << i;
      ASSERT_EQ(test_support::ReadHostFile(drive.root() / "Source" / "test20.nam"),
                disk::LoginRecordBytes(ticket, "LI", "VB1"))
          << "login " << i;
    }
  }
  EXPECT_GT(signals.load() - before, 300) << "the storm did not reach the logins";
}

INSTANTIATE_TEST_SUITE_P(Drives, SignalStormTest,
                         testing::Values(DriveKind::kExt4Folder, DriveKind::kTmpfs),
                         [](const auto& info) { return disk_test::DriveKindName(info.param); });

}  // namespace
