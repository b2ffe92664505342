#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "exam_disk/rules/block_device_name.h"

namespace exam_disk {

// One block device event as udev reports it, or one disk as the listing at the start
// finds it (action empty).
struct BlockEvent {
  std::string action;   // "add", "remove", "change", ...
  std::string devtype;  // "disk" or "partition"
  std::string devpath;  // the sysfs path below /sys: "/devices/pci0000:00/.../block/sdb"
  BlockDevice device;
  std::uint64_t diskseq = 0;  // the kernel's sequence number of the disk; 0: not given
};

enum class StickChange {
  kNone,     // nothing a box of sticks cares about
  kArrived,  // a disk plugged in since watching began
  kLeft,     // a disk reported as arrived is gone
};

// Which disks were there when watching began and which came since. Only whole disks of
// real hardware count: partitions are read from their disk, and loop, RAM and mapped
// devices (under /devices/virtual) are never sticks. A disk present at the start stays
// "present" until it is removed, whatever events it raises meanwhile (a card reader's
// media change, a partition table re-read, the same add seen again because the listing
// and the monitor overlapped); once removed, a disk added under its name is a new one.
class StickLedger {
 public:
  // The listing at the start; call for each disk found, after the monitor is listening.
  void AddPresent(const BlockEvent& disk);
  StickChange Record(const BlockEvent& event);
  const std::vector<BlockEvent>& present() const { return present_; }

 private:
  std::vector<BlockEvent> present_;
  std::vector<BlockEvent> arrived_;
};

// Whether an event or listed device is a whole disk of real hardware.
bool IsHardwareDisk(const BlockEvent& event);

}  // namespace exam_disk
