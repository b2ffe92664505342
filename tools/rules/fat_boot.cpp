/*
 * Reads the FAT kind, dirty flag, cluster size and cluster count from a boot sector, or returns
 * nothing if the sector does not describe a usable FAT volume. The kind follows from the cluster
 * count, so the layout has to be worked out first; the kind in turn decides where the dirty flag
 * is read.
 */
#include "exam_disk/rules/fat_boot.h"

namespace exam_disk {
namespace {

// Builds the value byte by byte, so it depends on neither alignment nor host byte order: 0x34,
// 0x12 gives 0x1234. The caller must make sure that both bytes exist.
std::uint32_t Le16(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8;
}
std::uint32_t Le32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return Le16(bytes, at) | Le16(bytes, at + 2) << 16;
}
bool PowerOfTwo(std::uint32_t value) { return value != 0 && (value & (value - 1)) == 0; }

}  // namespace

std::optional<FatBoot> ParseFatBootSector(std::span<const std::uint8_t> sector) {
  if (sector.size() < kBootSectorBytes || sector[510] != 0x55 || sector[511] != 0xAA) {
    return std::nullopt;
  }
  const std::uint32_t bytes_per_sector = Le16(sector, 11);
  const std::uint32_t sectors_per_cluster = sector[13];
  const std::uint32_t reserved = Le16(sector, 14);
  const std::uint32_t fats = sector[16];
  const std::uint32_t root_entries = Le16(sector, 17);
  const std::uint32_t total16 = Le16(sector, 19);
  const std::uint32_t fat_size16 = Le16(sector, 22);
  const std::uint32_t total32 = Le32(sector, 32);
  const std::uint32_t fat_size32 = Le32(sector, 36);
  // These checks also keep zero out of the two divisions below.
  if (bytes_per_sector < 512 || bytes_per_sector > 4096 || !PowerOfTwo(bytes_per_sector) ||
      !PowerOfTwo(sectors_per_cluster) || reserved == 0 || fats == 0) {
    return std::nullopt;
  }
  // A zero in a 16-bit field means that the 32-bit field holds the value.
  const std::uint64_t fat_size = fat_size16 != 0 ? fat_size16 : fat_size32;
  const std::uint64_t total = total16 != 0 ? total16 : total32;
  // Rounds up to whole sectors: at 512 bytes, 512 entries take 32 sectors and a single entry takes
  // one.
  const std::uint64_t root_sectors =
      (static_cast<std::uint64_t>(root_entries) * 32 + bytes_per_sector - 1) / bytes_per_sector;
  const std::uint64_t meta = reserved + fats * fat_size + root_sectors;
  // Without the comparison with meta, the unsigned subtraction below could wrap to a huge cluster
  // count.
  if (fat_size == 0 || total <= meta) return std::nullopt;
  const std::uint64_t clusters = (total - meta) / sectors_per_cluster;

  FatBoot boot;
  // The limits are exclusive: 4084 clusters is FAT12, 4085 is FAT16 and 65525 is FAT32.
  boot.kind = clusters < 4085    ? FatKind::kFat12
              : clusters < 65525 ? FatKind::kFat16
                                 : FatKind::kFat32;
  boot.dirty =
      (sector[boot.kind == FatKind::kFat32 ? kFat32StateOffset : kFat16StateOffset] & 0x01) != 0;
  boot.cluster_bytes = bytes_per_sector * sectors_per_cluster;
  boot.clusters = static_cast<std::uint32_t>(clusters);
  return boot;
}

}  // namespace exam_disk
