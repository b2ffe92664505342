#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace platform {

// The window services of the companion hand-off. Used before any Qt object exists.
// A window found by class name; on X11 the client window's id.
using NativeWindow = std::uint32_t;

// FindWindowA with a class name and no window name: a mapped top-level window whose
// class (ignoring ASCII case) is class_name; titles never count. No display: nothing.
std::optional<NativeWindow> FindWindowByClass(std::string_view class_name);

// PostMessageA: queues the message and returns without waiting; failures are ignored.
void PostWindowMessage(NativeWindow window, std::uint32_t message, std::intptr_t wparam,
                       std::intptr_t lparam);

}  // namespace platform
