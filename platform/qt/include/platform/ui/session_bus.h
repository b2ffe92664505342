#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace platform::ui {

// A local socket a D-Bus address names: a file (unix:path=) or an abstract name
// (unix:abstract=).
struct BusSocket {
  std::string name;
  bool abstract = false;
};

// The local socket of one D-Bus address (TRANSPORT:KEY=VALUE,..., values %-escaped);
// nothing for another transport or a malformed address.
std::optional<BusSocket> LocalBusSocket(std::string_view address);

// Whether the bus at SOCKET completes its handshake before DEADLINE: it accepts the
// connection, takes the EXTERNAL authentication and answers the Hello call.
bool BusAnswers(const BusSocket& socket, std::chrono::steady_clock::time_point deadline);

// Qt connects to the session bus while the application is made and waits for it without
// a limit of its own. This checks the bus it would use (DBUS_SESSION_BUS_ADDRESS, else
// $XDG_RUNTIME_DIR/bus) within DEADLINE: the first address whose bus answers stays;
// when none answers, DBUS_SESSION_BUS_ADDRESS names a socket that refuses at once, so
// that Qt goes without a bus and libdbus starts none of its own (autolaunch). From an
// address of another transport on, the list is left to Qt unchecked.
void SettleSessionBus(std::chrono::steady_clock::time_point deadline);

}  // namespace platform::ui
