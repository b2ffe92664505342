#pragma once

#include "platform/file_services.h"

namespace vfat_probe {

// "timing": how long WriteLoginRecord takes on the drive, from the confirmation to the
// success message, against the same write with every flush left out. Prints the figures
// (medians and ranges of rounds that alternate the two); leaves the final record.
int TimeTheWrite(platform::FileServices& files);

}  // namespace vfat_probe
