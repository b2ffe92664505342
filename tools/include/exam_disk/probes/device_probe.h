#pragma once

#include "exam_disk/probes/block_device.h"
#include "exam_disk/rules/readiness.h"

namespace exam_disk {

// What the device itself holds: its FAT boot sector, its label and what `fsck.fat -n`
// finds, read through one descriptor opened on the device and checked to be it. Fills
// device_readable, boot, label, fsck and fsck_missing; device_error is the errno of a
// failed open. Reads only: nothing on the device changes.
void ProbeDevice(const BlockDevice& device, bool mounted, DiskFacts& facts, int& device_error);

}  // namespace exam_disk
