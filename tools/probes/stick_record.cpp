#include "exam_disk/probes/stick_record.h"

#include <fcntl.h>
#include <linux/loop.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "exam_disk/probes/drive_record.h"
#include "exam_disk/probes/exam_stick.h"
#include "exam_disk/probes/volume_label.h"
#include "exam_disk/words/staff_text.h"
#include "platform/drive.h"
#include "platform/unique_fd.h"

namespace exam_disk {
namespace {

using platform::linux_impl::UniqueFd;

// A read-only loop device over part of an open file, detached when it goes.
class LoopDevice {
 public:
  static std::optional<LoopDevice> Attach(int backing_fd, std::uint64_t offset, std::uint64_t bytes,
                                          int& error) {
    const UniqueFd control(open("/dev/loop-control", O_RDWR | O_CLOEXEC));
    if (!control.valid()) {
      error = errno;
      return std::nullopt;
    }
    // Another program may take the free device first: then the next one.
    for (int attempt = 0; attempt < 10; ++attempt) {
      const int number = ioctl(control.get(), LOOP_CTL_GET_FREE);
      if (number < 0) break;
      UniqueFd fd(open(("/dev/loop" + std::to_string(number)).c_str(), O_RDONLY | O_CLOEXEC));
      if (!fd.valid()) break;
      loop_config config{};
      config.fd = static_cast<std::uint32_t>(backing_fd);
      config.info.lo_offset = offset;
      config.info.lo_sizelimit = bytes;
      config.info.lo_flags = LO_FLAGS_READ_ONLY | LO_FLAGS_AUTOCLEAR;
      if (ioctl(fd.get(), LOOP_CONFIGURE, &config) == 0) {
        struct stat st {};
        if (fstat(fd.get(), &st) != 0) break;
        return LoopDevice(std::move(fd),
                          {"loop" + std::to_string(number), major(st.st_rdev), minor(st.st_rdev)});
      }
      if (errno != EBUSY) break;
    }
    error = errno;
    return std::nullopt;
  }

  ~LoopDevice() {
    if (fd_.valid()) (void)ioctl(fd_.get(), LOOP_CLR_FD, 0);
  }
  LoopDevice(LoopDevice&&) noexcept = default;
  LoopDevice& operator=(LoopDevice&&) = delete;

  const BlockDevice& device() const { return device_; }

 private:
  LoopDevice(UniqueFd fd, BlockDevice device) : fd_(std::move(fd)), device_(std::move(device)) {}
  UniqueFd fd_;
  BlockDevice device_;
};

StickRecord Unreadable(std::string why) {
  StickRecord record;
  record.state = StickRecordState::kUnreadable;
  record.unreadable = std::move(why);
  return record;
}

}  // namespace

StickRecord ReadStickRecord(int disk_fd, std::uint64_t offset, std::uint64_t bytes) {
  // Only a FAT file system can hold a record that exam-login wrote.
  if (FileSystemType(disk_fd, offset, bytes) != "vfat") return {};
  int error = 0;
  const std::optional<LoopDevice> loop = LoopDevice::Attach(disk_fd, offset, bytes, error);
  if (!loop) {
    return Unreadable(
        Fill(StaffText("no loop device to read it through (%s)"), {std::strerror(error)}));
  }
  const std::optional<PrivateMount> mount = PrivateMount::Mount(loop->device(), error);
  if (!mount) {
    return Unreadable(Fill(StaffText("its file system cannot be mounted read-only (%s)"),
                           {std::strerror(error)}));
  }
  const std::unique_ptr<platform::FileServices> fs =
      platform::MakeFileServices(platform::DriveA::MountPoint(mount->path()));
  const platform::DriveHold hold(*fs);
  const DriveRecord found = ReadDriveRecord(*fs);
  StickRecord record;
  if (found.state == disk::RecordState::kNone) return record;
  if (!found.content || !found.content->ok()) {
    return Unreadable(found.content ? found.content->problem().reason
                                    : std::string(StaffText("its login record cannot be read")));
  }
  if (found.content->value().empty()) return record;  // an interrupted login: nothing to keep
  record.state = StickRecordState::kRecord;
  record.bytes = found.content->value();
  if (found.text && found.text->ok()) record.text = found.text->value();
  return record;
}

}  // namespace exam_disk
