#pragma once

#include <string_view>

#include "platform/file_services.h"

namespace vfat_probe {

// The phases of the boots that end in a power cut. Both write the final record (the
// fields of checks.h) on the drive given.

// "write": the record is written and the call returns; the power is cut later, during
// another drive's write, with no sync or unmount in between.
int WriteAndReturn(platform::FileServices& files);

// "cut OP N": the record is written until the nth call of OP ("write", "flush", "close",
// "move", "flush-folder") has returned, and there the power is cut: the machine resets
// at once, without writing anything the kernel still holds. Returns (a failure) only
// when the write ended before that call.
int CutDuringWrite(platform::FileServices& files, std::string_view op, int nth);

}  // namespace vfat_probe
