#include "wm_class.h"

namespace platform::x11 {

std::optional<std::string_view> ClassPartOfWmClass(std::string_view property) {
  const auto end_of_instance = property.find('\0');
  if (end_of_instance == std::string_view::npos) return std::nullopt;
  std::string_view rest = property.substr(end_of_instance + 1);
  if (rest.empty()) return std::nullopt;
  return rest.substr(0, rest.find('\0'));
}

namespace {
constexpr char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }
}  // namespace

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

}  // namespace platform::x11
