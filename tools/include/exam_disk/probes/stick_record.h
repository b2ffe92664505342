#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "exam_disk/rules/record_guard.h"
#include "exam_disk/rules/record_text.h"

namespace exam_disk {

// The login record on the FAT file system at `offset` (`bytes` long) of a disk held open
// as disk_fd, read as exam-login would find it: the file system is mounted read-only
// through a loop device on that very descriptor (nothing else opens the disk, and its
// exclusive hold stays), where only exam-disk sees it, and read through the file
// services. Loop device and mount are gone again when it returns.
struct StickRecord {
  StickRecordState state = StickRecordState::kNone;
  std::string bytes;               // the record's, for kRecord
  std::optional<RecordText> text;  // its fields, when it decodes
  std::string unreadable;          // why not, for kUnreadable, in the staff's language
};
StickRecord ReadStickRecord(int disk_fd, std::uint64_t offset, std::uint64_t bytes);

}  // namespace exam_disk
