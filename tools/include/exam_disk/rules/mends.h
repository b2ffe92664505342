#pragma once

#include <optional>
#include <string>

#include "exam_disk/rules/block_device_name.h"
#include "exam_disk/rules/readiness.h"

namespace exam_disk {

// Where the commands that mend a problem act.
struct MendPlaces {
  std::string drive_root;             // drive A:'s folder
  std::optional<BlockDevice> device;  // the file system's device
  std::optional<BlockDevice> disk;    // the whole disk it is on
  std::string candidate;              // the candidate's account, or a placeholder
  std::string owner;                  // the account that owns the mounted files
  bool fstab_has_drive = false;       // /etc/fstab has a line for drive A:'s folder
  bool mounted = false;
};

// The command that mends a problem, as a person types it.
std::string MendCommand(Problem problem, const MendPlaces& places);

// What the problem is, in the staff's language.
std::string ProblemDescription(Problem problem, const DiskFacts& facts, const MendPlaces& places);

// A word or path as a POSIX shell reads it back unchanged.
std::string ShellQuote(const std::string& word);

}  // namespace exam_disk
