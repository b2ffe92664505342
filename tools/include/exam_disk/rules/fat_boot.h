#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace exam_disk {

enum class FatKind { kFat12, kFat16, kFat32 };

// What a FAT boot sector says about its file system.
struct FatBoot {
  FatKind kind = FatKind::kFat12;
  // The dirty flag: set while Linux has the file system mounted, and left set by a mount
  // that was not ended by an unmount (a pulled stick, a power cut).
  bool dirty = false;
  std::uint32_t cluster_bytes = 0;
  std::uint32_t clusters = 0;
};

inline constexpr std::size_t kBootSectorBytes = 512;
// Where the dirty flag is: bit 0 of the byte Linux calls the state, after the BIOS drive
// number of the extended boot record (FAT12 and FAT16, or FAT32).
inline constexpr std::size_t kFat16StateOffset = 37;
inline constexpr std::size_t kFat32StateOffset = 65;

// The first sector of a file system; nullopt when it is not a FAT boot sector (no 0x55AA
// signature, or geometry that no FAT has). The kind is told by the count of clusters, as
// every FAT implementation tells it.
std::optional<FatBoot> ParseFatBootSector(std::span<const std::uint8_t> sector);

}  // namespace exam_disk
