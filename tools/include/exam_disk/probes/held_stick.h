#pragma once

#include <cstdint>
#include <optional>
#include <utility>

#include "exam_disk/probes/block_device.h"
#include "exam_disk/rules/stick_rules.h"

namespace exam_disk {

// The whole disk of a stick, opened once and held until it goes: exclusively where the
// kernel lets it (then no mount, swap, device mapper or exclusive opener can take the disk
// or any of its partitions while it is held), for writing where it can be written. What
// prepare decides on is read through this descriptor or under its device number, and
// nothing but this descriptor writes to the disk.
class HeldStick {
 public:
  // Opens the disk that named (the disk or one of its partitions) belongs to. nullopt with
  // the errno in error when it cannot be opened at all (EACCES: not root).
  static std::optional<HeldStick> Open(const BlockDevice& named, int& error);

  const BlockDevice& disk() const { return disk_; }
  const BlockDevice& named() const { return named_; }
  int fd() const { return fd_.get(); }
  bool exclusive() const { return exclusive_; }
  bool writable() const { return writable_; }

 private:
  HeldStick(BlockDevice disk, BlockDevice named, Fd fd, bool exclusive, bool writable)
      : disk_(std::move(disk)),
        named_(std::move(named)),
        fd_(std::move(fd)),
        exclusive_(exclusive),
        writable_(writable) {}

  BlockDevice disk_;
  BlockDevice named_;
  Fd fd_;
  bool exclusive_ = false;
  bool writable_ = false;
};

// Where the file system goes on the held disk: the whole disk, or its one partition.
struct StickTarget {
  BlockDevice device;
  std::uint64_t offset = 0;  // bytes from the disk's start
  std::uint64_t bytes = 0;
};

// Everything prepare shows and decides from, read on the held disk.
struct StickSurvey {
  StickIdentity identity;
  StickFacts facts;
  StickLayout layout;
  StickTarget target;
  unsigned sector_size = 512;
  std::optional<std::pair<unsigned, unsigned>> geometry;  // heads, sectors per track
};
StickSurvey SurveyStick(const HeldStick& stick);

// Who the held disk is now (see StickIdentity).
StickIdentity ReadIdentity(const HeldStick& stick);

}  // namespace exam_disk
