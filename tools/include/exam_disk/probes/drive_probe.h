#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "exam_disk/probes/block_device.h"
#include "exam_disk/probes/drive_record.h"
#include "exam_disk/rules/mount_table.h"
#include "exam_disk/rules/readiness.h"
#include "platform/drive.h"

namespace exam_disk {

// What the system says about the disk in drive A:, for check's rules and report.
struct DriveFindings {
  DiskFacts facts;  // the candidate is the caller's to fill in
  // The folder drive A:'s rule found: the disk's, or where it looked.
  std::string folder;
  std::optional<MountEntry> mount;  // what is mounted there
  // The mount's device or, with nothing mounted, the stick the exam label names.
  std::optional<BlockDevice> device;
  std::optional<BlockDevice> disk;  // the whole disk the device is on
  int device_error = 0;             // the errno of a device that could not be read
  std::optional<std::uint64_t> free_bytes;
  std::string owner;                  // the account that owns the mounted files
  std::optional<DriveRecord> record;  // when drive A:'s folder could be listed
};

// Reads what check decides on: the folder drive A:'s rule takes, the mount there, its
// device (boot sector, label, fsck.fat -n), its options, free space, run tag and login
// record; with several sticks labelled for the exam in sight, only their names. Changes
// nothing on the disk; what the kernel still holds for the mounted file system is written
// to the device first, so that fsck.fat reads what the mount sees.
DriveFindings ProbeDrive(const platform::DriveA& drive);

// The same for one stick's file system mounted at mount_point (the desktop's mount, or a
// read-only one of exam-disk's own), whatever other devices carry the exam label: a box
// of sticks may hold several at once, none of them drive A:.
DriveFindings ProbeStickMount(const platform::DriveA& mount_point);

}  // namespace exam_disk
