#pragma once

#include <optional>
#include <string>

#include "exam_disk/probes/block_device.h"

namespace exam_disk {

// What libblkid finds on an open device, as mount's LABEL= finds it: the file system's
// label (nullopt when it has none) and whether a partition table is there.
struct DeviceSignatures {
  std::optional<std::string> label;
  bool partition_table = false;
};
DeviceSignatures ProbeSignatures(int device_fd);

// The device that carries a file system with this label (what mount LABEL=... would
// mount); nullopt when none is found among the devices this user may read.
std::optional<BlockDevice> FindDeviceByLabel(const std::string& label);

}  // namespace exam_disk
