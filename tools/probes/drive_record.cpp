/*
 * Reads the login record from the drive, together with the host path under which staff can find
 * it.
 */
#include "exam_disk/probes/drive_record.h"

namespace exam_disk {

// Falls back in steps: the entry's own host path, then the disk root joined with spelled, then
// spelled alone. With the root at /mnt/a, a missing record gives /mnt/a/Source/test20.nam.
std::filesystem::path HostPath(platform::FileServices& fs, std::string_view drive_path,
                               const std::filesystem::path& spelled) {
  platform::EntryFacts facts;
  if (fs.DescribeEntry(drive_path, facts) == platform::kErrorSuccess) return facts.host_path;
  if (fs.DescribeEntry(disk::kDiskRoot, facts) == platform::kErrorSuccess) {
    return std::filesystem::path(facts.host_path) / spelled;
  }
  return spelled;
}

DriveRecord ReadDriveRecord(platform::FileServices& fs) {
  DriveRecord record;
  record.state = disk::LoginRecordState(fs);
  record.host_path =
      HostPath(fs, disk::kRecordPath, std::filesystem::path("Source") / "test20.nam");
  // Without a record, content and text stay unset, but host_path is already filled in.
  if (record.state == disk::RecordState::kNone) return record;
  record.content = ReadDriveRecordFile(fs, disk::kRecordPath);
  if (record.content->ok()) record.text = ReadRecordText(record.content->value());
  return record;
}

}  // namespace exam_disk
