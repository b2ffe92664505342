#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vfat_probe {

// What the kernel's vfat driver itself says about an entry on the mounted image, read
// with plain system calls, never through the program's file services.

// The attribute byte of the entry's directory record (FAT_IOCTL_GET_ATTRIBUTES).
std::optional<std::uint32_t> FatAttributes(const std::filesystem::path& path);

// The whole content of a regular file.
std::optional<std::string> FileBytes(const std::filesystem::path& path);

// True when there is no entry of that name at all (lstat gives ENOENT).
bool Absent(const std::filesystem::path& path);

// The names the folder lists, as readdir gives them (long names where there are any).
std::vector<std::string> EntryNames(const std::filesystem::path& folder);

}  // namespace vfat_probe
