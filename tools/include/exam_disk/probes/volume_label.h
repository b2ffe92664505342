#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "exam_disk/probes/block_device.h"

namespace exam_disk {

// What libblkid finds on an open device, as mount's LABEL= finds it: the file system's
// label (nullopt when it has none), its serial number or UUID as blkid shows it, and
// whether a partition table is there.
struct DeviceSignatures {
  std::optional<std::string> label;
  std::optional<std::string> uuid;
  bool partition_table = false;
};
DeviceSignatures ProbeSignatures(int device_fd);

// The type of the file system libblkid finds `bytes` long at `offset` of an open device
// ("vfat", "ext4", ...); empty when it finds none.
std::string FileSystemType(int device_fd, std::uint64_t offset, std::uint64_t bytes);

// The device that carries a file system with this label (what mount LABEL=... would
// mount); nullopt when none is found among the devices this user may read.
std::optional<BlockDevice> FindDeviceByLabel(const std::string& label);
// Every device that carries a file system with this label, in the kernel's order of
// devices: as root all of them, as another user at least the one FindDeviceByLabel finds.
std::vector<BlockDevice> FindDevicesByLabel(const std::string& label);

// The identity of the file system whose root the open folder `root` is: a FAT volume's
// serial number ("1A2B-3C4D", from the mount, as blkid shows it), else the UUID libblkid
// finds on its device (when this user may read it). Empty for a folder that is not the
// root of a mount, and for a file system without one (tmpfs).
std::string VolumeIdentity(int root);

}  // namespace exam_disk
