#pragma once

#include <ostream>
#include <vector>

#include "exam_disk/probes/block_device.h"
#include "exam_disk/probes/drive_probe.h"
#include "exam_disk/rules/mends.h"
#include "exam_disk/rules/readiness.h"

namespace exam_disk {

// The lines about the device: its file system and label, and whether it is clean.
void PrintFileSystemLines(const DiskFacts& facts, const BlockDevice& device, bool mounted,
                          int device_error, std::ostream& out);

// "ready for a candidate", or every problem with the command that mends it.
void PrintVerdict(const std::vector<Problem>& problems, const DiskFacts& facts,
                  const MendPlaces& places, std::ostream& out);

// check's report of drive A:: its folder, device, file system, mount options, free space,
// run tag and login record, one line each as far as they were found out, then the
// verdict.
void ReportCheck(const DriveFindings& found, const std::vector<Problem>& problems,
                 const MendPlaces& places, std::ostream& out, std::ostream& err);

}  // namespace exam_disk
