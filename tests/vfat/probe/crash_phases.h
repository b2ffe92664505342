#pragma once

#include <filesystem>
#include <string_view>

#include "platform/file_services.h"

namespace vfat_probe {

// The phases of the crash-state test (see crash-states.sh).

// "crash-login MARKER": a candidate's run as exam-login makes it (the run tag placed, the
// record of checks.h written, the tag removed), with a marker written straight to the
// block device MARKER (no cache, waited for) before the run and once the record's write
// has returned, so that the block log shows where the success message would appear.
int CrashLogin(platform::FileServices& files, std::string_view marker_device);

// "login-at-start": prints "login at start: yes" when exam-login's start would find a
// login on the drive (and close its welcome window), else "login at start: no".
int LoginAtStart(platform::FileServices& files);

// "state": prints "state: record R, login at start Y" for the drive as the kernel shows
// it: R is "none", "new" or "earlier" (the records of checks.h), or "other (N bytes)", and
// Y is "yes" or "no" as for "login-at-start".
int KernelState(platform::FileServices& files, const std::filesystem::path& root);

// "damaged": a run on a disk the kernel may find damaged: the tag placed, the start's
// check for a login, the record written. Prints each step's outcome ("ok" or the Windows
// error number) on one "damaged:" line; succeeds whatever the outcomes are, so that the
// host compares what the run left with what was there.
int DamagedRun(platform::FileServices& files);

}  // namespace vfat_probe
