#pragma once

#include <string>

namespace exam_disk {

// A block device as the kernel names it.
struct BlockDevice {
  std::string name;  // "sdb", "sdb1"
  unsigned major = 0;
  unsigned minor = 0;
  std::string Path() const { return "/dev/" + name; }
  bool operator==(const BlockDevice&) const = default;
};

}  // namespace exam_disk
