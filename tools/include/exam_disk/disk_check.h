#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "exam_disk/block_device.h"
#include "exam_disk/readiness.h"

namespace exam_disk {

// What the device itself holds: its FAT boot sector, its label and what `fsck.fat -n`
// finds, read through one descriptor opened on the device and checked to be it. Fills
// device_readable, boot, label, fsck and fsck_missing; device_error is the errno of a
// failed open. Reads only: nothing on the device changes.
void ProbeDevice(const BlockDevice& device, bool mounted, DiskFacts& facts, int& device_error);

// The lines about the device: its file system and label, and whether it is clean.
void PrintFileSystemLines(const DiskFacts& facts, const BlockDevice& device, bool mounted,
                          int device_error, std::ostream& out);

// Where the commands that mend a problem act.
struct MendPlaces {
  std::string drive_root;             // drive A:'s folder
  std::optional<BlockDevice> device;  // the file system's device
  std::optional<BlockDevice> disk;    // the whole disk it is on
  std::string candidate;              // the candidate's account, or a placeholder
  std::string owner;                  // the account that owns the mounted files
  bool fstab_has_drive = false;       // /etc/fstab has a line for drive A:'s folder
  bool mounted = false;
  std::string record_path;  // the login record on this host, when there is one
};

// The command that mends a problem, as a person types it.
std::string MendCommand(Problem problem, const MendPlaces& places);
// What the problem is, in the staff's language.
std::string ProblemDescription(Problem problem, const DiskFacts& facts, const MendPlaces& places);

// "ready for a candidate", or every problem with the command that mends it.
void PrintVerdict(const std::vector<Problem>& problems, const DiskFacts& facts,
                  const MendPlaces& places, std::ostream& out);

// A word or path as a POSIX shell reads it back unchanged.
std::string ShellQuote(const std::string& word);

}  // namespace exam_disk
