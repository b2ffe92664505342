#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace exam_disk {

// An account given by name or by number; nullopt when there is none of that name and it
// is no number.
std::optional<std::uint32_t> AccountId(const std::string& account);

// The account's name, or its number when it has none.
std::string AccountName(std::uint32_t uid);

// The line of /etc/fstab for drive A:'s folder (as DriveA spells it), if there is one:
// its uid= names the account the disk is mounted for.
struct FstabLine {
  bool found = false;
  std::optional<std::string> uid;
};
FstabLine FstabLineFor(const std::filesystem::path& folder);

}  // namespace exam_disk
