#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/win_error.h"

namespace platform::linux_impl {

// Splits a drive path ("A:\Source\test20.nam", drive letter in either case, '\' or '/'
// between names) into host names below the drive root, as Windows normalises it: empty
// and "." components vanish, ".." goes up but never above the root, trailing dots and
// spaces of a name are dropped. Names are converted from code page 936 to UTF-8, the
// host's file name encoding. "A:\" gives no names. A path that is not absolute on drive
// A:, a name that is not valid code page 936, or one holding a character Windows forbids
// in names gives kErrorInvalidName.
WinError SplitDrivePath(std::string_view path, std::vector<std::string>& names);

}  // namespace platform::linux_impl
