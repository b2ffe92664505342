/*
 * Finds the class between two NULs and returns it as a view into the caller's bytes.
 */
#include "wm_class.h"

namespace platform::x11 {

std::optional<std::string_view> ClassPartOfWmClass(std::string_view value, bool complete) {
  const auto end_of_instance = value.find('\0');
  if (end_of_instance == std::string_view::npos) return std::nullopt;
  const std::string_view rest = value.substr(end_of_instance + 1);
  const auto end_of_class = rest.find('\0');
  if (end_of_class == std::string_view::npos && (rest.empty() || !complete)) return std::nullopt;
  // Without a second NUL, npos takes all of rest.
  return rest.substr(0, end_of_class);
}

}  // namespace platform::x11
