#include "wm_class.h"

namespace platform::x11 {

std::optional<std::string_view> ClassPartOfWmClass(std::string_view property) {
  const auto end_of_instance = property.find('\0');
  if (end_of_instance == std::string_view::npos) return std::nullopt;
  std::string_view rest = property.substr(end_of_instance + 1);
  if (rest.empty()) return std::nullopt;
  return rest.substr(0, rest.find('\0'));
}

}  // namespace platform::x11
