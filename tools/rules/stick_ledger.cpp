#include "exam_disk/rules/stick_ledger.h"

#include <algorithm>
#include <string_view>

namespace exam_disk {
namespace {

// The same disk: the kernel's sequence number where both carry one (a stick plugged in
// again gets a new one), else the device number and name.
bool SameDisk(const BlockEvent& a, const BlockEvent& b) {
  if (a.diskseq != 0 && b.diskseq != 0) return a.diskseq == b.diskseq;
  return a.device == b.device;
}

// Removes the entry for the same disk, or one of the same name (a disk removed was, by
// its name, the one listed under it); true when there was one.
bool Forget(std::vector<BlockEvent>& disks, const BlockEvent& gone) {
  const auto it = std::find_if(disks.begin(), disks.end(), [&](const BlockEvent& disk) {
    return SameDisk(disk, gone) || disk.device.name == gone.device.name;
  });
  if (it == disks.end()) return false;
  disks.erase(it);
  return true;
}

bool Holds(const std::vector<BlockEvent>& disks, const BlockEvent& event) {
  return std::any_of(disks.begin(), disks.end(),
                     [&](const BlockEvent& disk) { return SameDisk(disk, event); });
}

}  // namespace

bool IsHardwareDisk(const BlockEvent& event) {
  return event.devtype == "disk" && !event.device.name.empty() &&
         !std::string_view(event.devpath).starts_with("/devices/virtual/");
}

void StickLedger::AddPresent(const BlockEvent& disk) {
  if (IsHardwareDisk(disk) && !Holds(present_, disk)) present_.push_back(disk);
}

StickChange StickLedger::Record(const BlockEvent& event) {
  if (!IsHardwareDisk(event)) return StickChange::kNone;
  if (event.action == "add") {
    if (Holds(present_, event) || Holds(arrived_, event)) return StickChange::kNone;
    // A disk listed under this name and gone without a remove seen is gone all the same.
    Forget(present_, event);
    Forget(arrived_, event);
    arrived_.push_back(event);
    return StickChange::kArrived;
  }
  if (event.action == "remove") {
    if (Forget(arrived_, event)) return StickChange::kLeft;
    Forget(present_, event);
  }
  return StickChange::kNone;
}

}  // namespace exam_disk
