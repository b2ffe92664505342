#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "exam_disk/probes/block_device.h"

namespace exam_disk {

// The shape of the place a file system is made for.
struct FatImageRequest {
  std::uint64_t bytes = 0;
  unsigned sector_size = 512;
  std::uint64_t hidden_sectors = 0;  // the sectors before it on the disk (a partition's start)
  std::optional<std::pair<unsigned, unsigned>> geometry;  // heads, sectors per track
};

// A new exam file system in memory, as it is to go onto the stick: what mkfs.fat makes
// (label EXAMDISK) with the empty folder A:\Source that mtools' mmd adds, so that no login
// makes a folder on the stick. Only the descriptor that holds the stick writes it there:
// neither program ever opens the stick.
struct FatImage {
  Fd fd;
  std::uint64_t used_bytes = 0;  // from its start to the end of the last byte written
};

// Why no image was made: a program that is not installed (with its Debian package), or
// what the program that failed said.
struct ImageFailure {
  std::string missing_program;
  std::string package;
  std::string output;
};
std::optional<FatImage> MakeExamImage(const FatImageRequest& request, ImageFailure& failure);

// Writes the image onto device_fd at offset, so that a cut part-way leaves no file system
// that anything mounts: the first sector cleared and flushed, then the rest flushed, then
// the first sector flushed. 0, or the errno of the failed write or flush.
int WriteImage(const FatImage& image, int device_fd, std::uint64_t offset, unsigned sector_size);

}  // namespace exam_disk
