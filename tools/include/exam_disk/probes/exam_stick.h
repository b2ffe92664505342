#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "exam_disk/probes/block_device.h"

namespace exam_disk {

// The file system labelled EXAMDISK on a stick (the whole device or one of its
// partitions), or why there is none, in the staff's language.
struct ExamFileSystem {
  std::optional<BlockDevice> device;
  std::string unusable;
};
ExamFileSystem FindExamFileSystem(const StickFacts& stick);

// Where the device is mounted now, as this process sees it; nullopt when nowhere.
std::optional<std::string> MountPointOf(const BlockDevice& device);

// Where the device is mounted, waiting up to `limit` for someone (the desktop's
// automounter) to mount it; nullopt when nobody did.
std::optional<std::string> WaitForMount(const BlockDevice& device, std::chrono::seconds limit);

// A FAT file system mounted read-only (nosuid, nodev, noexec) where only this process
// sees it: in a mount namespace of the process's own, made at the first mount (mounts of
// the rest of the system still reach it), at a fresh folder only root may enter. It is
// unmounted and the folder removed when the object goes, and the namespace ends with the
// process, so no mount outlives a killed exam-disk.
class PrivateMount {
 public:
  // nullopt with the errno in error when it cannot be mounted (EPERM: not root).
  static std::optional<PrivateMount> Mount(const BlockDevice& device, int& error);
  ~PrivateMount();
  PrivateMount(PrivateMount&& other) noexcept : path_(std::move(other.path_)) {
    other.path_.clear();
  }
  PrivateMount& operator=(PrivateMount&&) = delete;
  PrivateMount(const PrivateMount&) = delete;

  const std::string& path() const { return path_; }

 private:
  explicit PrivateMount(std::string path) : path_(std::move(path)) {}
  std::string path_;
};

}  // namespace exam_disk
