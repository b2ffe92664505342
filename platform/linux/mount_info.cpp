/*
 * Turns the kernel's mount table text into MountEntry values, or finds the one entry with a given
 * mount ID. Text is cut into lines, lines into fields at spaces, and only then are escapes
 * decoded, so an escaped space in a path cannot split its field. The pieces are views into the
 * caller's text until an entry copies them, so entries outlive that text.
 */
#include "platform/mount_info.h"

#include <fcntl.h>

#include <charconv>
#include <cstddef>

#include "file_reader.h"

namespace platform {
namespace {

bool IsOctal(char c) { return c >= '0' && c <= '7'; }

// Empty parts are kept: "a,,b" gives "a", "" and "b", and an empty text gives one empty part.
// Callers drop or reject the empty ones themselves.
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

// The whole text must be the number: "12x", an empty text or a value too large for Number fails.
// On failure value may already have changed, as "12x" stores 12.
template <typename Number>
bool ParseNumber(std::string_view text, Number& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

}  // namespace

std::string DecodeMountInfoPath(std::string_view field) {
  std::string out;
  out.reserve(field.size());
  for (std::size_t i = 0; i < field.size(); ++i) {
    // "\040" becomes (0 << 6) | (4 << 3) | 0 = 32, a space. An escape cut short by the end of the
    // field stays as it is.
    if (field[i] == '\\' && i + 3 < field.size() && IsOctal(field[i + 1]) &&
        IsOctal(field[i + 2]) && IsOctal(field[i + 3])) {
      out.push_back(static_cast<char>(((field[i + 1] - '0') << 6) | ((field[i + 2] - '0') << 3) |
                                      (field[i + 3] - '0')));
      i += 3;
    } else {
      out.push_back(field[i]);
    }
  }
  return out;
}

std::optional<MountEntry> ParseMountInfoLine(std::string_view line) {
  // ID PARENT MAJOR:MINOR ROOT MOUNT-POINT OPTIONS [OPTIONAL...] - TYPE SOURCE SUPER-OPTIONS
  std::vector<std::string_view> fields;
  for (std::string_view field : Split(line, ' ')) {
    if (!field.empty()) fields.push_back(field);
  }
  if (fields.size() < 6) return std::nullopt;
  // The number of optional fields varies, so the search for the separator starts just past the six
  // fixed ones. With none, dash is 6, the type is field 7 and the source field 8.
  std::size_t dash = 6;
  while (dash < fields.size() && fields[dash] != "-") ++dash;
  // The type and the source follow the separator; the super options may be empty.
  if (dash + 2 >= fields.size()) return std::nullopt;
  const std::vector<std::string_view> device = Split(fields[2], ':');
  MountEntry entry;
  if (!ParseNumber(fields[0], entry.mount_id) || !ParseNumber(fields[1], entry.parent_id) ||
      device.size() != 2 || !ParseNumber(device[0], entry.major) ||
      !ParseNumber(device[1], entry.minor)) {
    return std::nullopt;
  }
  entry.root = DecodeMountInfoPath(fields[3]);
  entry.mount_point = DecodeMountInfoPath(fields[4]);
  entry.mount_options = Options(fields[5]);
  entry.fs_type = DecodeMountInfoPath(fields[dash + 1]);
  entry.source = DecodeMountInfoPath(fields[dash + 2]);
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

std::optional<MountEntry> MountWithId(std::string_view text, std::uint64_t mount_id) {
  for (std::string_view line : Split(text, '\n')) {
    // Only the line that starts with the ID is parsed whole.
    std::uint64_t id = 0;
    // The first line with the ID settles the search, even if it then proves malformed and gives
    // nullopt.
    if (!ParseNumber(line.substr(0, line.find(' ')), id) || id != mount_id) continue;
    return ParseMountInfoLine(line);
  }
  return std::nullopt;
}

std::string ReadMountInfoText() {
  // The kernel makes the text as it is read; it has no size beforehand.
  constexpr std::size_t kMaxSize = 64U << 20;
  std::string text;
  if (linux_impl::ReadRegularFile(AT_FDCWD, "/proc/self/mountinfo", linux_impl::Opening::kHostPath,
                                  kMaxSize, text) != kErrorSuccess) {
    text.clear();
  }
  return text;
}

}  // namespace platform
