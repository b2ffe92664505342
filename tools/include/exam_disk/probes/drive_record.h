#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "disk/exam_disk.h"
#include "exam_disk/probes/record_file.h"
#include "exam_disk/rules/record_text.h"
#include "platform/file_services.h"

namespace exam_disk {

// The login record on the disk in drive A:, as exam-login's start-up finds it.
struct DriveRecord {
  disk::RecordState state = disk::RecordState::kNone;
  // Where the record is (or would be) on this host; the path as the program spells it
  // when the file services find no entry.
  std::filesystem::path host_path;
  // Its bytes, or why they could not be read; unset for kNone.
  std::optional<FileContent> content;
  // Its fields, or where it goes wrong; set when the bytes were read.
  std::optional<TextResult> text;
};

// Looks up and reads the record through the file services, by the rules exam-login uses.
DriveRecord ReadDriveRecord(platform::FileServices& fs);

// Where an entry on the disk is on this host, as the file services find it; the path as
// the program spells it under the disk's folder when they find none.
std::filesystem::path HostPath(platform::FileServices& fs, std::string_view drive_path,
                               const std::filesystem::path& spelled);

}  // namespace exam_disk
