#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace exam_disk {

enum class FsckVerdict {
  kClean,      // nothing found
  kDirtyOnly,  // nothing but the dirty flag (and its copy in a FAT32 backup boot sector)
  kDamaged,    // inconsistencies: findings holds fsck.fat's lines about them
  kFailed,     // fsck.fat could not check (findings holds what it said)
};

struct FsckReport {
  FsckVerdict verdict = FsckVerdict::kFailed;
  std::vector<std::string> findings;
};

// What `fsck.fat -n` found, from its exit status (0 nothing found, 1 something found, else
// it could not check) and its output in the C locale.
FsckReport ClassifyFsckOutput(int exit_status, std::string_view output);

}  // namespace exam_disk
