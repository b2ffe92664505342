/*
 * Finds the exam file system on a stick, waits for the system to mount it, or mounts it privately
 * for reading. The search reads the label of each partition, and of the disk itself when there are
 * none, and accepts exactly one match. Waiting follows this process's mount table. A private mount
 * lives in a mount namespace of its own under a temporary folder, and both mount and folder go
 * when the PrivateMount object is destroyed.
 */
#include "exam_disk/probes/exam_stick.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "exam_disk/probes/volume_label.h"
#include "exam_disk/rules/mount_table.h"
#include "exam_disk/words/staff_text.h"
#include "platform/drive.h"
#include "platform/unique_fd.h"

namespace exam_disk {

ExamFileSystem FindExamFileSystem(const StickFacts& stick) {
  ExamFileSystem found;
  std::vector<BlockDevice> labelled;
  const std::vector<BlockDevice> places =
      stick.partitions.empty() ? std::vector<BlockDevice>{stick.disk} : stick.partitions;
  for (const BlockDevice& place : places) {
    int error = 0;
    const Fd fd = OpenBlockDevice(place, O_RDONLY, error);
    // One unreadable place ends the search, since it might hold a second file system with the
    // label and the answer could not be relied on.
    if (!fd.valid()) {
      found.unusable = Fill(StaffText("%1$s cannot be read (%2$s): run as root"),
                            {place.Path(), std::strerror(error)});
      return found;
    }
    if (ProbeSignatures(fd.get()).label == platform::kExamDiskLabel) labelled.push_back(place);
  }
  if (labelled.empty()) {
    found.unusable = StaffText("no file system labelled EXAMDISK: prepare it first");
  } else if (labelled.size() > 1) {
    found.unusable = StaffText("more than one file system labelled EXAMDISK");
  } else {
    found.device = labelled.front();
  }
  return found;
}

std::optional<std::string> MountPointOf(const BlockDevice& device) {
  for (const MountEntry& mount : ParseMountInfo(ReadMountInfoText())) {
    if (mount.major == device.major && mount.minor == device.minor) return mount.mount_point;
  }
  return std::nullopt;
}

std::optional<std::string> WaitForMount(const BlockDevice& device, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // The kernel marks mountinfo readable with POLLPRI whenever the mount table changes.
  const platform::linux_impl::UniqueFd table(open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC));
  while (true) {
    if (std::optional<std::string> point = MountPointOf(device)) return point;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (!table.valid() || left.count() <= 0) return std::nullopt;
    pollfd watch{table.get(), POLLPRI, 0};
    // Any change of the table wakes the poll, not just this device's mount, so the loop looks
    // again with the time that is left: after a change at 500 ms of a 2 s limit, 1500 ms remain. A
    // signal is handled the same way.
    if (poll(&watch, 1, static_cast<int>(left.count())) < 0 && errno != EINTR) return std::nullopt;
  }
}

namespace {

// This process's own mount namespace, made once; mounts elsewhere still propagate into it.
int OwnMountNamespace() {
  // -1 means not tried yet. Later calls return the first outcome, be it 0 or an errno, without
  // unsharing again.
  static int error = -1;
  if (error >= 0) return error;
  error = 0;
  // A new namespace can still share mount events with the old one. Making every mount a slave
  // keeps the mounts made here from appearing outside.
  if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_SLAVE, nullptr) != 0) {
    error = errno;
  }
  return error;
}

}  // namespace

std::optional<PrivateMount> PrivateMount::Mount(const BlockDevice& device, int& error) {
  error = OwnMountNamespace();
  if (error != 0) return std::nullopt;
  char folder[] = "/tmp/exam-disk-stick.XXXXXX";  // mode 0700
  if (mkdtemp(folder) == nullptr) {
    error = errno;
    return std::nullopt;
  }
  PrivateMount made{std::string()};
  const unsigned long flags = MS_RDONLY | MS_NOSUID | MS_NODEV | MS_NOEXEC;
  if (mount(device.Path().c_str(), folder, "vfat", flags, "utf8") != 0) {
    // errno is saved before rmdir can change it.
    error = errno;
    rmdir(folder);
    return std::nullopt;
  }
  // From here the destructor unmounts and removes the folder, also on the early return below.
  // Until then path_ is empty and it does nothing.
  made.path_ = folder;
  // The node named the device looked at, not one put in its place meanwhile.
  struct stat st {};
  if (stat(folder, &st) != 0 || major(st.st_dev) != device.major ||
      minor(st.st_dev) != device.minor) {
    error = ENXIO;
    return std::nullopt;
  }
  return made;
}

PrivateMount::~PrivateMount() {
  if (path_.empty()) return;
  // A busy mount refuses the plain unmount. Detaching takes it off the folder at once, so rmdir
  // can succeed, and the kernel finishes when the last user is gone.
  if (umount2(path_.c_str(), 0) != 0) (void)umount2(path_.c_str(), MNT_DETACH);
  rmdir(path_.c_str());
}

}  // namespace exam_disk
