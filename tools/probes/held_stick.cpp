#include "exam_disk/probes/held_stick.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <linux/hdreg.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <cstdlib>

#include "exam_disk/probes/device_uses.h"
#include "exam_disk/probes/volume_label.h"

namespace exam_disk {
namespace {

std::uint64_t SysfsNumber(const BlockDevice& device, const char* name) {
  return std::strtoull(ReadSysfsValue(device, name).c_str(), nullptr, 10);
}

std::optional<std::uint64_t> SysfsDiskSequence(const BlockDevice& device) {
  const std::string value = ReadSysfsValue(device, "diskseq");
  if (value.empty()) return std::nullopt;
  return std::strtoull(value.c_str(), nullptr, 10);
}

StickTarget TargetOf(const StickSurvey& survey, std::uint64_t disk_bytes) {
  if (survey.facts.partitions.size() != 1) return {survey.facts.disk, 0, disk_bytes};
  const BlockDevice& partition = survey.facts.partitions.front();
  return {partition, SysfsNumber(partition, "start") * 512, SysfsNumber(partition, "size") * 512};
}

StickLayout ReadLayout(const HeldStick& stick, const StickSurvey& survey) {
  StickLayout layout;
  const StickFacts& facts = survey.facts;
  layout.removable = facts.removable;
  layout.in_use_by_system = facts.in_use_by_system;
  layout.partitions = facts.partitions.size();
  layout.named_partition_is_other =
      stick.named() != stick.disk() &&
      (facts.partitions.size() != 1 || facts.partitions.front() != stick.named());
  layout.partition_table = ProbeSignatures(stick.fd()).partition_table;
  layout.held_exclusively = stick.exclusive();
  layout.writable = stick.writable();
  std::vector<BlockDevice> own = {stick.disk()};
  own.insert(own.end(), facts.partitions.begin(), facts.partitions.end());
  layout.uses =
      FindUses(StackedDevices(own, ReadLoopLinks()), ReadEveryMountInfo(), ReadSwapDevices());
  return layout;
}

}  // namespace

std::optional<HeldStick> HeldStick::Open(const BlockDevice& named, int& error) {
  const BlockDevice disk = WholeDiskOf(named);
  bool exclusive = true;
  bool writable = true;
  Fd fd = OpenBlockDevice(disk, O_RDWR | O_EXCL, error);
  if (!fd.valid() && error == EROFS) {
    writable = false;
    fd = OpenBlockDevice(disk, O_RDONLY | O_EXCL, error);
  }
  // Held by someone else: opened all the same, to tell the staff by whom (and never
  // written: it is refused).
  if (!fd.valid() && error == EBUSY) {
    exclusive = false;
    fd = OpenBlockDevice(disk, O_RDONLY, error);
  }
  if (!fd.valid()) return std::nullopt;
  return HeldStick(disk, named, std::move(fd), exclusive, writable);
}

StickIdentity ReadIdentity(const HeldStick& stick) {
  StickIdentity identity;
  struct stat st {};
  if (::fstat(stick.fd(), &st) == 0) {
    identity.by_number = BlockDeviceByNumber(major(st.st_rdev), minor(st.st_rdev));
  }
  std::uint64_t size = 0;
  if (::ioctl(stick.fd(), BLKGETSIZE64, &size) == 0) identity.held_size = size;
  std::uint64_t sequence = 0;
  if (::ioctl(stick.fd(), BLKGETDISKSEQ, &sequence) == 0) identity.held_diskseq = sequence;
  if (identity.by_number) {
    identity.size = SysfsNumber(*identity.by_number, "size") * 512;
    identity.diskseq = SysfsDiskSequence(*identity.by_number);
    identity.serial = ReadSerial(*identity.by_number);
  }
  return identity;
}

StickSurvey SurveyStick(const HeldStick& stick) {
  StickSurvey survey;
  survey.identity = ReadIdentity(stick);
  survey.facts = ReadStickFacts(stick.disk());
  survey.layout = ReadLayout(stick, survey);
  survey.target = TargetOf(survey, survey.identity.held_size);
  int sector_size = 0;
  if (::ioctl(stick.fd(), BLKSSZGET, &sector_size) == 0 && sector_size >= 512) {
    survey.sector_size = static_cast<unsigned>(sector_size);
  }
  hd_geometry geometry{};
  if (::ioctl(stick.fd(), HDIO_GETGEO, &geometry) == 0 && geometry.heads > 0 &&
      geometry.sectors > 0) {
    survey.geometry = std::make_pair(unsigned{geometry.heads}, unsigned{geometry.sectors});
  }
  return survey;
}

}  // namespace exam_disk
