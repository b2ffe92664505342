#include "exam_disk/rules/mount_table.h"

#include <charconv>

#include "platform/mount_info.h"

namespace exam_disk {
namespace {

std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

std::vector<std::string> Options(std::string_view text) {
  std::vector<std::string> options;
  for (std::string_view option : Split(text, ',')) {
    if (!option.empty()) options.emplace_back(option);
  }
  return options;
}

bool Number(std::string_view text, unsigned& value, int base) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

}  // namespace

std::optional<MountEntry> ParseMountInfoLine(std::string_view line) {
  // ID PARENT MAJOR:MINOR ROOT MOUNT-POINT OPTIONS [OPTIONAL...] - TYPE SOURCE SUPER-OPTIONS
  std::vector<std::string_view> fields;
  for (std::string_view field : Split(line, ' ')) {
    if (!field.empty()) fields.push_back(field);
  }
  if (fields.size() < 6) return std::nullopt;
  std::size_t dash = 6;
  while (dash < fields.size() && fields[dash] != "-") ++dash;
  // The type and the source follow the separator; the super options may be empty.
  if (dash + 2 >= fields.size()) return std::nullopt;
  const std::vector<std::string_view> device = Split(fields[2], ':');
  MountEntry entry;
  if (device.size() != 2 || !Number(device[0], entry.major, 10) ||
      !Number(device[1], entry.minor, 10)) {
    return std::nullopt;
  }
  entry.mount_point = platform::DecodeMountInfoPath(fields[4]);
  entry.mount_options = Options(fields[5]);
  entry.fs_type = platform::DecodeMountInfoPath(fields[dash + 1]);
  entry.source = platform::DecodeMountInfoPath(fields[dash + 2]);
  if (dash + 3 < fields.size()) entry.super_options = Options(fields[dash + 3]);
  return entry;
}

std::vector<MountEntry> ParseMountInfo(std::string_view text) {
  std::vector<MountEntry> mounts;
  for (std::string_view line : Split(text, '\n')) {
    if (std::optional<MountEntry> entry = ParseMountInfoLine(line)) {
      mounts.push_back(std::move(*entry));
    }
  }
  return mounts;
}

std::optional<MountEntry> MountAt(const std::vector<MountEntry>& mounts,
                                  std::string_view mount_point) {
  std::optional<MountEntry> found;
  for (const MountEntry& mount : mounts) {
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
      options.fmask = number;
    } else if (name == "dmask" && Number(value, number, 8)) {
      options.dmask = number;
    }
  }
  return options;
}

}  // namespace exam_disk
