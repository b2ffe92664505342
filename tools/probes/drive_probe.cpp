/*
 * Puts together the findings about drive A: from the platform's survey of its folder, the device
 * behind it and the files on it. The survey comes first and decides the rest: the mounted device
 * is probed, or the one labelled device when nothing is mounted, and files are read only if the
 * survey found a usable disk. Several candidate sticks end the probe early, with their names as
 * the result. A stick mounted elsewhere takes the same path without the search by label.
 */
#include "exam_disk/probes/drive_probe.h"

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <memory>

#include "disk/exam_disk.h"
#include "exam_disk/probes/accounts.h"
#include "exam_disk/probes/device_probe.h"
#include "exam_disk/probes/volume_label.h"
#include "platform/drive_survey.h"
#include "platform/eintr.h"

namespace exam_disk {
namespace {

// Reading the device directly does not show changes that the mounted file system still holds in
// memory, so these are flushed first. The flush is a best effort: its failure does not stop the
// probe.
void ProbeDevice(const platform::DriveSurvey& survey, DriveFindings& found) {
  if (!found.device) return;
  if (survey.root.valid()) {
    (void)::syncfs(survey.root.get());
  } else if (found.mount) {
    // A mount that is no disk (a folder of its file system) is flushed all the same.
    const Fd folder(platform::linux_impl::RetryOnEintr(
        [&] { return ::open(found.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }));
    if (folder.valid()) (void)::syncfs(folder.get());
  }
  exam_disk::ProbeDevice(*found.device, found.mount.has_value(), found.facts, found.device_error);
}

// Free space, run tag and login record, read as exam-login finds them, on one hold.
void ProbeFiles(const platform::DriveA& drive, const platform::DriveSurvey& survey,
                DriveFindings& found) {
  // Listing the folder needs read permission and reaching its entries needs search permission, so
  // both are asked for.
  const bool listable =
      survey.root.valid() && ::faccessat(survey.root.get(), ".", R_OK | X_OK, 0) == 0;
  found.facts.files_readable = listable;
  if (!listable) return;
  struct statvfs space {};
  if (::fstatvfs(survey.root.get(), &space) == 0) {
    found.facts.free_clusters = space.f_bavail;
    // f_bavail counts units of f_frsize bytes: 1000 units of 4096 give 4096000 bytes. The cast
    // makes the product 64 bits wide even where the fields are narrower.
    found.free_bytes = static_cast<std::uint64_t>(space.f_bavail) * space.f_frsize;
  }
  const std::unique_ptr<platform::FileServices> files = platform::MakeFileServices(drive);
  // Declared after files, so the hold ends before the services it refers to are destroyed. It
  // covers the three lookups below.
  const platform::DriveHold hold(*files);
  found.facts.run_tag = disk::RunTagExists(*files);
  std::uint32_t bits = 0;
  found.facts.login_record = files->FindFile(disk::kRecordPath, bits) == platform::kErrorSuccess;
  found.record = ReadDriveRecord(*files);
}

// What the mount at drive A:'s folder, its device and its files say, once the survey found
// the folder; labelled: the devices labelled EXAMDISK, for a folder with nothing mounted.
void ProbeSurveyed(const platform::DriveA& drive, const platform::DriveSurvey& survey,
                   const std::vector<BlockDevice>& labelled, DriveFindings& found) {
  found.mount = survey.mount;
  if (survey.finding == platform::DriveFinding::kNotFileSystemRoot) {
    // The mount's root is the folder within its file system that is mounted here, which is what
    // sets this case apart from a whole disk.
    found.facts.mounted_folder = survey.mount->root;
  }
  if (found.mount) {
    found.facts.mounted_type = found.mount->fs_type;
    found.device = BlockDeviceByNumber(found.mount->major, found.mount->minor);
  } else if (!labelled.empty()) {
    // ProbeDrive has already turned away more than one labelled device, so the front is the sole
    // candidate.
    found.device = labelled.front();
  }
  if (found.device) found.disk = WholeDiskOf(*found.device);
  ProbeDevice(survey, found);
  // FAT stores no owners; the uid mount option decides who owns the files, so the owner is worked
  // out for these types alone.
  if (found.mount && (found.mount->fs_type == "vfat" || found.mount->fs_type == "msdos")) {
    found.facts.options = ReadFatMountOptions(*found.mount);
    found.owner = AccountName(found.facts.options->uid);
  }
  if (survey.finding == platform::DriveFinding::kDisk && found.mount) {
    ProbeFiles(drive, survey, found);
  } else if (survey.finding == platform::DriveFinding::kUnreadable && found.mount) {
    found.facts.files_readable = false;
  }
}

}  // namespace

DriveFindings ProbeDrive(const platform::DriveA& drive) {
  DriveFindings found;
  const platform::DriveSurvey survey = platform::SurveyDriveA(drive);
  found.folder = survey.folder.string();
  if (survey.finding == platform::DriveFinding::kSeveralSticks) {
    for (const auto& stick : survey.sticks) found.facts.sticks.push_back(stick.string());
    return found;
  }
  const std::vector<BlockDevice> labelled = FindDevicesByLabel(kExamDiskLabel);
  // With two labelled devices nothing tells which one is meant, so their paths are reported and
  // neither is probed.
  if (labelled.size() > 1) {
    for (const BlockDevice& device : labelled) found.facts.sticks.push_back(device.Path());
    return found;
  }
  ProbeSurveyed(drive, survey, labelled, found);
  return found;
}

DriveFindings ProbeStickMount(const platform::DriveA& mount_point) {
  DriveFindings found;
  const platform::DriveSurvey survey = platform::SurveyDriveA(mount_point);
  found.folder = survey.folder.string();
  // The empty list keeps a labelled device from standing in when nothing is mounted at this
  // folder.
  ProbeSurveyed(mount_point, survey, {}, found);
  return found;
}

}  // namespace exam_disk
