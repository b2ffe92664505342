// Which block device events are sticks plugged in or pulled, against the disks that were
// there when the watch began.

#include "exam_disk/rules/stick_ledger.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using exam_disk::BlockEvent;
using exam_disk::StickChange;
using exam_disk::StickLedger;

// Builds a disk as it hangs off a USB port: major 8 is fixed and the path ends in the name, even
// for a partition, so only devtype marks "sdc1" as one. An empty action is used for disks listed
// at the start, where no event took place.
BlockEvent Disk(const std::string& action, const std::string& name, unsigned minor,
                std::uint64_t diskseq, const std::string& devtype = "disk") {
  BlockEvent event;
  event.action = action;
  event.devtype = devtype;
  event.device = {name, 8, minor};
  event.devpath =
      "/devices/pci0000:00/0000:00:04.0/usb2/2-1/host2/target2:0:0/2:0:0:0/block/" + name;
  event.diskseq = diskseq;
  return event;
}

// Disks in present go into the ledger before the first event is recorded.
struct LedgerCase {
  const char* what;
  std::vector<BlockEvent> present;
  std::vector<BlockEvent> events;
  std::vector<StickChange> changes;  // one for each event
};

class StickLedgerTest : public testing::TestWithParam<LedgerCase> {};

// One ledger lives through a whole case, so each event is judged by what the earlier ones left
// behind and the order of events matters.
TEST_P(StickLedgerTest, TellsNewSticksFromThoseThereBefore) {
  const LedgerCase& c = GetParam();
  StickLedger ledger;
  for (const BlockEvent& disk : c.present) ledger.AddPresent(disk);
  // Stops the test here when the lists differ in length, because the loop below indexes changes by
  // the position in events.
  ASSERT_EQ(c.events.size(), c.changes.size());
  for (std::size_t i = 0; i < c.events.size(); ++i) {
    EXPECT_EQ(ledger.Record(c.events[i]), c.changes[i])
        << c.what << ": event " << i << " (" << c.events[i].action << " " << c.events[i].device.name
        << ")";
  }
}

constexpr auto kNone = StickChange::kNone;
constexpr auto kArrived = StickChange::kArrived;
constexpr auto kLeft = StickChange::kLeft;

// Keeps devtype "disk", so a ledger that looked at devtype alone would take it for a stick. Only
// the major number and the path under /devices/virtual set it apart.
BlockEvent Loop() {
  BlockEvent loop = Disk("add", "loop0", 0, 30);
  loop.device.major = 7;
  loop.devpath = "/devices/virtual/block/loop0";
  return loop;
}

// A listed disk with sequence number 5 stays known on an add with 5 or with 0, which counts as
// unknown, but an add with 9 is a new arrival. A remove also ends the listing, so with all numbers
// 0 the add after it arrives, while the add before it did not. Removing a listed disk gives kNone,
// as does removing sdd, which never arrived.
INSTANTIATE_TEST_SUITE_P(
    Events, StickLedgerTest,
    testing::Values(LedgerCase{"a stick plugged in and pulled",
                               {Disk("", "sda", 0, 1)},
                               {Disk("add", "sdb", 16, 7), Disk("remove", "sdb", 16, 7)},
                               {kArrived, kLeft}},
                    LedgerCase{"a disk there before raises events of its own",
                               {Disk("", "sdb", 16, 5)},
                               {Disk("change", "sdb", 16, 5), Disk("add", "sdb", 16, 5),
                                Disk("remove", "sdb", 16, 5)},
                               {kNone, kNone, kNone}},
                    LedgerCase{"a disk there before, pulled and plugged in again, is new",
                               {Disk("", "sdb", 16, 5)},
                               {Disk("remove", "sdb", 16, 5), Disk("add", "sdb", 16, 9)},
                               {kNone, kArrived}},
                    LedgerCase{"without sequence numbers the remove still tells",
                               {Disk("", "sdb", 16, 0)},
                               {Disk("add", "sdb", 16, 0), Disk("remove", "sdb", 16, 0),
                                Disk("add", "sdb", 16, 0)},
                               {kNone, kNone, kArrived}},
                    LedgerCase{"a new disk under a listed name, its remove unseen",
                               {Disk("", "sdb", 16, 5)},
                               {Disk("add", "sdb", 16, 9)},
                               {kArrived}},
                    LedgerCase{"one sequence number unknown: the listed disk, left alone",
                               {Disk("", "sdb", 16, 5)},
                               {Disk("add", "sdb", 16, 0)},
                               {kNone}},
                    LedgerCase{"the same add twice counts once",
                               {},
                               {Disk("add", "sdc", 32, 8), Disk("add", "sdc", 32, 8)},
                               {kArrived, kNone}},
                    LedgerCase{"partitions and virtual disks are no sticks",
                               {},
                               {Disk("add", "sdc1", 33, 8, "partition"), Loop(),
                                Disk("remove", "sdc1", 33, 8, "partition")},
                               {kNone, kNone, kNone}},
                    LedgerCase{"a stick pulled and plugged in again comes twice",
                               {},
                               {Disk("add", "sdc", 32, 8), Disk("remove", "sdc", 32, 8),
                                Disk("add", "sdc", 32, 10), Disk("remove", "sdd", 48, 11)},
                               {kArrived, kLeft, kArrived, kNone}}));

// Four calls leave one entry: the partition and the loop device are passed over, and the second
// sda is a duplicate of the first. The size is asserted first because front() on an empty list is
// undefined.
TEST(StickLedgerTest, ListsOnlyHardwareDisksPresent) {
  StickLedger ledger;
  ledger.AddPresent(Disk("", "sda", 0, 1));
  ledger.AddPresent(Disk("", "sda1", 1, 1, "partition"));
  ledger.AddPresent(Loop());
  ledger.AddPresent(Disk("", "sda", 0, 1));
  ASSERT_EQ(ledger.present().size(), 1u);
  EXPECT_EQ(ledger.present().front().device.name, "sda");
}

}  // namespace
