#include "wm_class.h"

namespace platform::x11 {

std::optional<std::string_view> ClassPartOfWmClass(std::string_view value, bool complete) {
  const auto end_of_instance = value.find('\0');
  if (end_of_instance == std::string_view::npos) return std::nullopt;
  const std::string_view rest = value.substr(end_of_instance + 1);
  const auto end_of_class = rest.find('\0');
  if (end_of_class == std::string_view::npos && (rest.empty() || !complete)) return std::nullopt;
  return rest.substr(0, end_of_class);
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
