#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "exam_disk/rules/block_device_name.h"

namespace exam_disk {

// A device number, as the kernel's mountinfo, sysfs and stat give it.
struct DeviceNumber {
  unsigned major = 0;
  unsigned minor = 0;
  bool operator==(const DeviceNumber&) const = default;
};

// --- What is stacked on a stick and where it is used ------------------------------------

// A loop device and the block device its backing file is (nullopt: a plain file, or a
// backing file that cannot be told any more), with the loop's own partitions.
struct LoopLink {
  BlockDevice loop;
  std::optional<DeviceNumber> backing;
  std::vector<BlockDevice> partitions;
};

// A device that takes its data from the stick: the stick itself, its partitions, and any
// loop device over one of them (or over such a loop), with the device it goes through.
struct StackedDevice {
  BlockDevice device;
  std::string through;  // "" for the stick and its partitions, else the loop's path
};
std::vector<StackedDevice> StackedDevices(const std::vector<BlockDevice>& own,
                                          const std::vector<LoopLink>& loops);

// The mount table of one mount namespace: owner "" for this process's own, else who lives
// in it ("process 42 (sleep)").
struct NamespaceMountInfo {
  std::string owner;
  std::string mountinfo;
};

// One use of the stick that erasing it would break.
struct DeviceUse {
  enum class Kind { kMount, kLoop, kSwap };
  Kind kind = Kind::kMount;
  std::string device;   // the device path in use: /dev/sdb1, /dev/loop0
  std::string where;    // the mount point (kMount)
  std::string owner;    // the mount's namespace owner, "" for this process's own
  std::string through;  // a loop device the use goes through, or ""
};
// Every mount of a stacked device in every namespace given, every loop device over the
// stick, and every swap device among them, in that order; a mount seen in two namespaces
// that share it is listed once, under the first.
std::vector<DeviceUse> FindUses(const std::vector<StackedDevice>& stacked,
                                const std::vector<NamespaceMountInfo>& namespaces,
                                const std::vector<DeviceNumber>& swaps);

// --- Whether the stick may be erased ----------------------------------------------------

// What decides whether a device may be erased and made an exam stick.
struct StickLayout {
  bool removable = false;
  bool in_use_by_system = false;  // a device mapper, RAID or swap uses it
  std::size_t partitions = 0;
  bool partition_table = false;           // a partition table, even an empty one
  bool named_partition_is_other = false;  // a partition was named that is not its only one
  bool held_exclusively = true;           // the kernel let the tool open it exclusively
  bool writable = true;                   // it opened for writing (no write-protect switch)
  std::vector<DeviceUse> uses;
};

enum class Refusal {
  kNotRemovable,
  kSystemDisk,  // holds the system's own file systems or swap, or is in use
  kMounted,
  kLoopDevice,  // a loop device takes its data from it
  kInUse,       // another program holds it exclusively, for no reason found
  kWriteProtected,
  kSeveralPartitions,
  kEmptyPartitionTable,  // a table without partitions: neither layout fits
};

// Every reason not to erase the device; empty: it may be prepared.
std::vector<Refusal> FindRefusals(const StickLayout& layout);

// Where the file system would go, for the layout line.
enum class LayoutKind { kWholeDevice, kOnePartition, kSeveralPartitions, kEmptyPartitionTable };
LayoutKind LayoutOf(const StickLayout& layout);

// --- Whether the stick is still the one shown --------------------------------------------

// Who the held disk is: read through the held descriptor, and through sysfs under its
// device number (which another disk may take once this one is gone).
struct StickIdentity {
  std::optional<BlockDevice> by_number;       // the disk sysfs has under the number now
  std::uint64_t held_size = 0;                // the descriptor's size (0 once the disk is gone)
  std::optional<std::uint64_t> held_diskseq;  // the descriptor's disk sequence number
  std::uint64_t size = 0;                     // sysfs's size under the number
  std::optional<std::uint64_t> diskseq;       // sysfs's disk sequence number under it
  std::string serial;
};

enum class IdentityChange {
  kGone,       // the disk was taken away
  kOtherDisk,  // another disk is under its number or name now
  kSize,
  kSerial,
};
// How the disk now differs from the one shown; empty: the same disk. The held descriptor
// and the number disagreeing counts too, whenever it is seen.
std::vector<IdentityChange> IdentityChanges(const StickIdentity& shown, const StickIdentity& now);

}  // namespace exam_disk
