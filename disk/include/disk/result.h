#pragma once

#include <type_traits>
#include <utility>
#include <variant>

namespace disk {

// What a step on untrusted input gives: either its value or the problem that stopped it,
// never both and never neither. value() is for a result that is ok(), problem() for one
// that is not; asking for the other raises std::bad_variant_access.
template <typename T, typename Problem>
class [[nodiscard]] Result {
  static_assert(!std::is_same_v<T, Problem>, "a value and a problem must be told apart");

 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Result(Problem problem) : state_(std::in_place_index<1>, std::move(problem)) {}

  bool ok() const { return state_.index() == 0; }
  const T& value() const& { return std::get<0>(state_); }
  T value() && { return std::get<0>(std::move(state_)); }
  const Problem& problem() const { return std::get<1>(state_); }

 private:
  std::variant<T, Problem> state_;
};

}  // namespace disk
