#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "exam_disk/rules/block_device_name.h"
#include "platform/mount_info.h"
#include "platform/unique_fd.h"

namespace exam_disk {

// Owns one file descriptor and closes it when it goes.
using Fd = platform::linux_impl::UniqueFd;

// The block device with this number, from sysfs; nullopt when there is none.
std::optional<BlockDevice> BlockDeviceByNumber(unsigned major, unsigned minor);
// The block device a path names now (any path: /dev/sdb, /dev/disk/by-id/...). On
// failure, nullopt with error set to the errno (ENOTBLK for a path that is no block
// device).
std::optional<BlockDevice> BlockDeviceAtPath(const std::string& path, int& error);
// Opens /dev/NAME with flags (O_CLOEXEC added) and checks that it is this device; an
// invalid Fd and errno in error otherwise.
Fd OpenBlockDevice(const BlockDevice& device, int flags, int& error);

// A whole disk with what decides whether it may be made an exam stick.
struct StickFacts {
  BlockDevice disk;
  std::vector<BlockDevice> partitions;
  bool removable = false;         // the kernel's removable flag
  bool in_use_by_system = false;  // a device mapper, RAID or swap uses it
  std::string vendor;
  std::string model;
  std::uint64_t size_bytes = 0;
};
// The disk a partition belongs to, or the device itself when it is a whole disk.
BlockDevice WholeDiskOf(const BlockDevice& device);
StickFacts ReadStickFacts(const BlockDevice& disk);

// A value of the device's sysfs folder (relative: "size", "device/model"), without the
// line end and blanks around it; empty when there is none.
std::string ReadSysfsValue(const BlockDevice& device, const std::string& relative);
// The serial number of the hardware behind the device, as sysfs has it: the SCSI WWID and
// the serial of the nearest device above it that has one (the USB stick's); empty: none.
std::string ReadSerial(const BlockDevice& device);

using platform::ReadMountInfoText;

}  // namespace exam_disk
