#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace exam_disk {

// What a path on this host names now, following symbolic links: which file it is (two
// paths name one file when both numbers agree, hard links and symbolic links included)
// and, for a regular file, its first bytes.
struct HostFileFacts {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool regular = false;
  std::string head;  // up to the bytes asked for
};

// nullopt when nothing is there (or it cannot be looked at).
std::optional<HostFileFacts> LookAtHostFile(const std::string& path, std::size_t head_bytes);

// Whether the path names the file `facts` describe now.
bool SameFile(const std::string& path, const HostFileFacts& facts);

// Whether the path names a folder.
bool HostFolderExists(const std::string& path);

}  // namespace exam_disk
