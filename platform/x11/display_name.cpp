/*
 * Splits a DISPLAY string into fields, then derives from those fields the transports to try, the
 * TCP address and the local socket's path. Parsing comes first; the later functions read the
 * DisplayName or its number and share no other state. Nothing here opens a connection, and failure
 * comes back as nullopt or an empty list.
 */
#include "display_name.h"

#include <charconv>
#include <system_error>

namespace platform::x11 {

namespace {

constexpr int kTcpPortBase = 6000;
constexpr int kLastTcpPort = 65535;

// A decimal number of digits only, within int.
std::optional<int> Number(std::string_view digits) {
  if (digits.empty()) return std::nullopt;
  // from_chars alone would accept a leading minus, so "-1" is refused here.
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  int value = 0;
  const char* end = digits.data() + digits.size();
  const auto result = std::from_chars(digits.data(), end, value);
  // 2147483648 passes the digit check but overflows a 32-bit int, which ec reports.
  if (result.ec != std::errc{} || result.ptr != end) return std::nullopt;
  return value;
}

}  // namespace

std::optional<DisplayName> ParseDisplayName(std::string_view value) {
  DisplayName name;
  if (const auto slash = value.rfind('/'); slash != std::string_view::npos) {
    name.protocol = value.substr(0, slash);
    value.remove_prefix(slash + 1);
  }
  // Searching from the right splits "[::1]:2.1" into host "[::1]", display 2 and screen 1.
  const auto colon = value.rfind(':');
  if (colon == std::string_view::npos) return std::nullopt;
  name.host = value.substr(0, colon);
  std::string_view number = value.substr(colon + 1);
  if (const auto dot = number.find('.'); dot != std::string_view::npos) {
    const auto screen = Number(number.substr(dot + 1));
    if (!screen) return std::nullopt;
    name.screen = *screen;
    number = number.substr(0, dot);
  }
  const auto display = Number(number);
  if (!display) return std::nullopt;
  name.number = *display;
  return name;
}

std::vector<DisplayTransport> TransportsOf(const DisplayName& name) {
  const bool no_protocol = name.protocol.empty();
  if (name.protocol == "unix" || name.host.empty() || name.host == "unix") {
    // A protocol other than "unix" rules the local socket out: "tcp/:0" and "tcp/unix:0" reach
    // nothing.
    if (!no_protocol && name.protocol != "unix") return {};
    if (no_protocol && name.host.empty()) {
      return {DisplayTransport::kLocalSocket, DisplayTransport::kTcp};
    }
    return {DisplayTransport::kLocalSocket};
  }
  if (no_protocol || name.protocol == "tcp" || name.protocol == "inet" ||
      name.protocol == "inet6") {
    return {DisplayTransport::kTcp};
  }
  return {};
}

std::optional<TcpAddress> TcpAddressOf(const DisplayName& name) {
  // The highest display is 59535, on port 65535; subtracting here avoids overflow in the sum
  // below.
  if (name.number > kLastTcpPort - kTcpPortBase) return std::nullopt;
  TcpAddress address{name.host.empty() ? "localhost" : name.host, kTcpPortBase + name.number,
                     false};
  if (address.host.size() >= 2 && address.host.front() == '[' && address.host.back() == ']') {
    address.host = address.host.substr(1, address.host.size() - 2);
    address.ipv6_literal = true;
  }
  return address;
}

std::string LocalSocketPath(int number) { return "/tmp/.X11-unix/X" + std::to_string(number); }

}  // namespace platform::x11
