#pragma once

#include <optional>
#include <string>

namespace platform::x11 {

// An authorization to present when connecting: protocol name and data.
struct DisplayAuth {
  std::string name;
  std::string data;
};

// The MIT-MAGIC-COOKIE-1 entry of the authority file ($XAUTHORITY, else ~/.Xauthority)
// that libxcb would present on the connected socket FD to display NUMBER: the entry for
// the server's address, where a local socket or a loopback address counts as this
// host's name. Nothing when there is none: the server may not ask for one.
std::optional<DisplayAuth> AuthForDisplaySocket(int fd, int number);

}  // namespace platform::x11
