#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::x11 {

// What a DISPLAY value names, read as libxcb reads it: [PROTOCOL/][HOST]:NUMBER[.SCREEN].
// The protocol is the text before the last '/', the host the text before the last ':'.
struct DisplayName {
  std::string protocol;  // empty when none is given
  std::string host;      // empty or "unix" for this machine's socket
  int number = 0;
  int screen = 0;

  bool operator==(const DisplayName&) const = default;
};

// Nothing for a value that names no display: no ':', or a display or screen number that
// is not all digits or does not fit an int (libxcb would take a sign and wrap a number
// that overflows).
std::optional<DisplayName> ParseDisplayName(std::string_view value);

// The ways to reach a display, in the order they are tried until one connects:
// this machine's socket (the abstract name "/tmp/.X11-unix/X<n>", else that file) when
// the host is empty or "unix" or the protocol is "unix"; TCP to the host when it is
// neither and the protocol is none, "tcp", "inet" or "inet6"; and TCP to localhost
// after the local socket when neither a protocol nor a host is given. Any other
// protocol reaches nothing.
enum class DisplayTransport { kLocalSocket, kTcp };
std::vector<DisplayTransport> TransportsOf(const DisplayName& name);

// Where TCP goes: port 6000 + the display number on the host, "localhost" for an empty
// host; a host in brackets ("[::1]") is a numeric IPv6 address.
struct TcpAddress {
  std::string host;
  int port = 0;
  bool ipv6_literal = false;

  bool operator==(const TcpAddress&) const = default;
};
std::optional<TcpAddress> TcpAddressOf(const DisplayName& name);

// The path of display NUMBER's socket on this machine; the abstract socket has the
// same name.
std::string LocalSocketPath(int number);

}  // namespace platform::x11
