/*
 * Finds the mount at a given folder and turns its option strings into typed FAT options. The
 * options of the mount and those of the file system are read separately, because readiness
 * compares their two read-only flags to tell a read-only mount from a file system that became
 * read-only by itself.
 */
#include "exam_disk/rules/mount_table.h"

#include <charconv>

namespace exam_disk {
namespace {

bool Number(std::string_view text, unsigned& value, int base) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  // The whole text must be a number: "12x", an empty value or one too large for unsigned is
  // refused.
  return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

}  // namespace

std::optional<MountEntry> MountAt(const std::vector<MountEntry>& mounts,
                                  std::string_view mount_point) {
  std::optional<MountEntry> found;
  for (const MountEntry& mount : mounts) {
    // The search goes on after a match, so the last entry wins: a later mount at the same folder
    // covers the earlier one.
    if (mount.mount_point == mount_point) found = mount;
  }
  return found;
}

FatMountOptions ReadFatMountOptions(const MountEntry& mount) {
  FatMountOptions options;
  for (const std::string& option : mount.mount_options) {
    if (option == "ro") options.read_only = true;
  }
  for (const std::string& option : mount.super_options) {
    const std::string_view text = option;
    const std::size_t equals = text.find('=');
    const std::string_view name = text.substr(0, equals);
    const std::string_view value =
        equals == std::string_view::npos ? std::string_view() : text.substr(equals + 1);
    unsigned number = 0;
    if (text == "ro") {
      options.fs_read_only = true;
    } else if (text == "utf8") {
      options.utf8 = true;
    } else if (text == "quiet") {
      options.quiet = true;
    } else if (text == "sys_immutable") {
      options.sys_immutable = true;
    } else if (name == "iocharset") {
      options.iocharset_utf8 = value == "utf8" || value == "utf-8";
    } else if (name == "uid" && Number(value, number, 10)) {
      options.uid = number;
    } else if (name == "gid" && Number(value, number, 10)) {
      options.gid = number;
    } else if (name == "fmask" && Number(value, number, 8)) {
      // Masks are octal: "0022" is read as 18. A value that does not parse leaves the field
      // untouched.
      options.fmask = number;
    } else if (name == "dmask" && Number(value, number, 8)) {
      options.dmask = number;
    }
  }
  return options;
}

}  // namespace exam_disk
