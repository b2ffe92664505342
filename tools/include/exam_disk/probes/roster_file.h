#pragma once

#include <string>
#include <vector>

#include "disk/result.h"
#include "exam_disk/rules/roster.h"

namespace exam_disk {

// The roster named on the command line, read and parsed; else why not, in the staff's
// language ("line 7: ...", "not found", ...).
using RosterFileResult = disk::Result<std::vector<RosterEntry>, std::string>;
RosterFileResult ReadRosterFile(const std::string& path);

}  // namespace exam_disk
