#pragma once

#include <string_view>

namespace vfat_probe {

// "stick DEVICE": a USB stick as drive A: by the fstab line for the label EXAMDISK, on the
// default drive A: (EXAM_LOGIN_DRIVE_A not set), run as the candidate, never as root.
// One set of file services lives through all of it, as in a running exam-login: no disk
// before the candidate's own `mount /media/floppy0`; a disk, with the run tag and a
// record ("OLD", the earlier one of checks.h), while the stick is mounted from DEVICE
// with the line's options; no disk again once the candidate has unmounted it, where
// nothing the program does reaches the empty folder beneath; the stick mounted again at
// the end, the record still there. `exam-disk status` is asked at each step and must say
// the same. Expects the folder /media/floppy0 to exist, empty and the candidate's to write.
int StickPhase(std::string_view device);

}  // namespace vfat_probe
