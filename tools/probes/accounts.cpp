/*
 * Translates between account names and uids through the password database, and finds the fstab
 * line that belongs to a mount folder.
 */
#include "exam_disk/probes/accounts.h"

#include <mntent.h>
#include <pwd.h>

#include <array>
#include <charconv>
#include <filesystem>

#include "platform/drive.h"

namespace exam_disk {

// The name lookup goes first, so an account that is itself named "1000" wins over uid 1000.
// Otherwise the whole text must be a number that fits 32 bits: "1000" passes, while "12ab", "-1"
// and an empty text give nullopt.
std::optional<std::uint32_t> AccountId(const std::string& account) {
  if (const passwd* entry = ::getpwnam(account.c_str())) return entry->pw_uid;
  std::uint32_t uid = 0;
  const auto [end, error] = std::from_chars(account.data(), account.data() + account.size(), uid);
  if (error == std::errc() && end == account.data() + account.size() && !account.empty()) {
    return uid;
  }
  return std::nullopt;
}

std::string AccountName(std::uint32_t uid) {
  if (const passwd* entry = ::getpwuid(uid)) return entry->pw_name;
  return std::to_string(uid);
}

FstabLine FstabLineFor(const std::filesystem::path& folder) {
  FstabLine line;
  FILE* table = ::setmntent("/etc/fstab", "r");
  if (table == nullptr) return line;
  mntent entry{};
  std::array<char, 4096> buffer{};
  // The loop reads on after a match, so when several lines name the folder, the last one with a
  // uid decides it.
  while (::getmntent_r(table, &entry, buffer.data(), static_cast<int>(buffer.size())) != nullptr) {
    if (platform::DriveFolderSpelling(entry.mnt_dir) != folder) continue;
    line.found = true;
    if (const char* uid = ::hasmntopt(&entry, "uid")) {
      std::string option(uid + 4);
      line.uid = option.substr(0, option.find(','));
    }
  }
  ::endmntent(table);
  return line;
}

}  // namespace exam_disk
