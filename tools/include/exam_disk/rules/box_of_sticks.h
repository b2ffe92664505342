#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "exam_disk/rules/readiness.h"

namespace exam_disk {

// How check --each read a stick's files: not at all (the device only), through a mount
// made by someone else (the desktop's), or through a read-only mount of its own, which
// leaves the dirty flag as the stick brought it.
enum class FilesRead { kNot, kOthersMount, kOwnReadOnlyMount };

// The problems among all that check finds which belong to the stick itself, wherever it
// is mounted: its file system, its label, what fsck.fat finds, what is left on it. How it
// is mounted on the staff's own computer (or that it is not) is no problem of the stick's.
std::vector<Problem> StickProblems(const DiskFacts& facts, FilesRead files);

// What became of each stick of a box, in the order they came.
struct BoxTally {
  struct Stick {
    std::string title;   // the device, what it is, its size
    bool good = false;   // ready, or prepared
    std::string result;  // the result as its line said it
  };
  std::vector<Stick> sticks;
  std::size_t good() const;
  std::size_t bad() const { return sticks.size() - good(); }
};

}  // namespace exam_disk
