#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

namespace platform {

// A window found by class name; on X11 the client window's id.
using NativeWindow = std::uint32_t;

// How long the display has to take the connection and answer the lookup and the
// hand-off, from the moment the connection is asked for. A display that has not
// answered by then counts as unreachable.
inline constexpr std::chrono::seconds kDisplayTimeout{5};

// The window services of the companion hand-off, on one connection to the display.
// Used before any Qt object exists.
class WindowServices {
 public:
  virtual ~WindowServices() = default;

  // Whether the display is reachable: the connection was made, and it has neither failed
  // nor run out of time (kDisplayTimeout) since. Without it nothing is ever found; after
  // a lookup that found nothing it tells "no companion" from "no display".
  virtual bool Connected() const = 0;

  // FindWindowA with a class name and no window name: a mapped top-level window whose
  // class equals class_name ignoring ASCII case; titles never count.
  virtual std::optional<NativeWindow> FindWindowByClass(std::string_view class_name) = 0;

  // PostMessageA: queues the message and returns without waiting; failures are ignored.
  virtual void PostWindowMessage(NativeWindow window, std::uint32_t message, std::intptr_t wparam,
                                 std::intptr_t lparam) = 0;
};

// This platform's window services on the user's display ($DISPLAY). With no display,
// or none reachable within kDisplayTimeout, the services find nothing.
std::unique_ptr<WindowServices> ConnectWindowServices();

}  // namespace platform
