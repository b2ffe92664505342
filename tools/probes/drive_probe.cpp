#include "exam_disk/probes/drive_probe.h"

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <memory>

#include "disk/exam_disk.h"
#include "exam_disk/probes/accounts.h"
#include "exam_disk/probes/device_probe.h"
#include "exam_disk/probes/volume_label.h"
#include "platform/eintr.h"

namespace exam_disk {
namespace {

void ProbeDevice(DriveFindings& found) {
  if (!found.device) return;
  if (found.mount) {
    const Fd folder(platform::linux_impl::RetryOnEintr(
        [&] { return ::open(found.mount_point.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }));
    if (folder.valid()) (void)::syncfs(folder.get());
  }
  exam_disk::ProbeDevice(*found.device, found.mount.has_value(), found.facts, found.device_error);
}

// Free space, run tag and login record, read as exam-login finds them.
void ProbeFiles(const platform::DriveA& drive, DriveFindings& found) {
  const bool listable = ::access(found.mount_point.c_str(), R_OK | X_OK) == 0;
  found.facts.files_readable = listable;
  if (!listable) return;
  struct statvfs space {};
  if (::statvfs(found.mount_point.c_str(), &space) == 0) {
    found.facts.free_clusters = space.f_bavail;
    found.free_bytes = static_cast<std::uint64_t>(space.f_bavail) * space.f_frsize;
  }
  const std::unique_ptr<platform::FileServices> files = platform::MakeFileServices(drive);
  found.facts.run_tag = disk::RunTagExists(*files);
  std::uint32_t bits = 0;
  found.facts.login_record = files->FindFile(disk::kRecordPath, bits) == platform::kErrorSuccess;
  found.record = ReadDriveRecord(*files, drive);
}

}  // namespace

DriveFindings ProbeDrive(const platform::DriveA& drive) {
  DriveFindings found;
  found.mount_point = MountPointSpelling(drive.root.string());
  found.mount = MountAt(ParseMountInfo(ReadMountInfoText()), found.mount_point);
  if (found.mount) {
    found.facts.mounted_type = found.mount->fs_type;
    found.device = BlockDeviceByNumber(found.mount->major, found.mount->minor);
  } else {
    found.device = FindDeviceByLabel(kExamDiskLabel);
  }
  if (found.device) found.disk = WholeDiskOf(*found.device);
  ProbeDevice(found);
  if (found.mount && (found.mount->fs_type == "vfat" || found.mount->fs_type == "msdos")) {
    found.facts.options = ReadFatMountOptions(*found.mount);
    found.owner = AccountName(found.facts.options->uid);
  }
  if (found.mount) ProbeFiles(drive, found);
  return found;
}

}  // namespace exam_disk
