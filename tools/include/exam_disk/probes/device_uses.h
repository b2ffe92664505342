#pragma once

#include <vector>

#include "exam_disk/rules/stick_rules.h"

namespace exam_disk {

// The mount table of every mount namespace this process can see: its own first, then
// those of the other processes whose /proc entries it may read, each namespace once.
std::vector<NamespaceMountInfo> ReadEveryMountInfo();

// Every loop device with a backing file, from sysfs; a backing file that is a block device
// node is told by its device number.
std::vector<LoopLink> ReadLoopLinks();

// The device numbers of the block devices in use as swap (/proc/swaps, each path stat'ed,
// so that any node of a device counts).
std::vector<DeviceNumber> ReadSwapDevices();

}  // namespace exam_disk
