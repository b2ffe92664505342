/*
 * Cuts a drive path into components from left to right, and normalises, checks and converts each
 * before adding it to the list; no file system is consulted, so the names need not exist.
 */
#include "drive_path.h"

#include <optional>

#include "platform/cp936.h"

namespace platform::linux_impl {
namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool IsForbiddenInName(unsigned char c) {
  if (c < 0x20) return true;
  switch (c) {
    case '<':
    case '>':
    case ':':
    case '"':
    case '|':
    case '?':
    case '*':
      return true;
    default:
      return false;
  }
}

}  // namespace

WinError SplitDrivePath(std::string_view path, std::vector<std::string>& names) {
  names.clear();
  if (path.size() < 3 || (path[0] != 'A' && path[0] != 'a') || path[1] != ':' ||
      !IsSeparator(path[2])) {
    return kErrorInvalidName;
  }
  std::string_view rest = path.substr(3);
  while (!rest.empty()) {
    std::size_t end = 0;
    while (end < rest.size() && !IsSeparator(rest[end])) ++end;
    std::string_view name = rest.substr(0, end);
    rest = end < rest.size() ? rest.substr(end + 1) : std::string_view();

    // Tested before the trimming below, which would empty ".." and lose its step up: "A:\a\..\b"
    // gives just b.
    if (name == "..") {
      if (!names.empty()) names.pop_back();
      continue;
    }
    while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.remove_suffix(1);
    if (name.empty()) continue;
    for (const char c : name) {
      if (IsForbiddenInName(static_cast<unsigned char>(c))) return kErrorInvalidName;
    }
    std::optional<std::string> host = Cp936ToUtf8(name);
    // names may still hold the components before the bad one, so use it only on kErrorSuccess.
    if (!host) return kErrorInvalidName;
    names.push_back(std::move(*host));
  }
  return kErrorSuccess;
}

}  // namespace platform::linux_impl
