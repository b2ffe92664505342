#include "platform/mount_info.h"

#include <cstddef>

namespace platform {
namespace {

bool IsOctal(char c) { return c >= '0' && c <= '7'; }

// The n-th space-separated field of a mountinfo line (fields never contain raw spaces).
std::string_view Field(std::string_view line, int n) {
  std::size_t start = 0;
  for (int i = 0; i < n; ++i) {
    const std::size_t space = line.find(' ', start);
    if (space == std::string_view::npos) return {};
    start = space + 1;
  }
  const std::size_t end = line.find(' ', start);
  return line.substr(start, end == std::string_view::npos ? line.size() - start : end - start);
}

}  // namespace

std::string DecodeMountInfoPath(std::string_view field) {
  std::string out;
  out.reserve(field.size());
  for (std::size_t i = 0; i < field.size(); ++i) {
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

bool MountInfoHasMountPoint(std::string_view mountinfo, std::string_view mount_point) {
  while (!mountinfo.empty()) {
    const std::size_t newline = mountinfo.find('\n');
    const std::string_view line = mountinfo.substr(0, newline);
    mountinfo =
        newline == std::string_view::npos ? std::string_view() : mountinfo.substr(newline + 1);
    const std::string_view field = Field(line, 4);
    if (!field.empty() && DecodeMountInfoPath(field) == mount_point) return true;
  }
  return false;
}

}  // namespace platform
