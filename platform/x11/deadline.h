#pragma once

#include <chrono>

namespace platform::x11 {

// The moment by which the display must have answered.
using Deadline = std::chrono::steady_clock::time_point;

// What is left until the deadline; zero once it has passed.
inline std::chrono::milliseconds TimeLeft(Deadline deadline) {
  const auto left =
      std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  return left.count() > 0 ? left : std::chrono::milliseconds(0);
}

}  // namespace platform::x11
