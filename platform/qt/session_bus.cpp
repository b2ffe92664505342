#include "platform/ui/session_bus.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/eintr.h"
#include "platform/unique_fd.h"

namespace platform::ui {

namespace {

using linux_impl::RetryOnEintr;
using linux_impl::UniqueFd;

using Clock = std::chrono::steady_clock;

// Connecting to it fails at once (it is no socket), and nobody can make it one.
constexpr const char* kNoBus = "unix:path=/dev/null";

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<std::string> Unescape(std::string_view value) {
  std::string out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '%') {
      out += value[i];
      continue;
    }
    if (i + 2 >= value.size()) return std::nullopt;
    const int high = HexDigit(value[i + 1]);
    const int low = HexDigit(value[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return out;
}

// Bytes a D-Bus address value may hold unescaped.
bool PlainInAddress(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
         std::strchr("-_/.\\*", c) != nullptr;
}

std::string Escape(std::string_view value) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (const char c : value) {
    if (PlainInAddress(c)) {
      out += c;
    } else {
      const auto byte = static_cast<unsigned char>(c);
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    }
  }
  return out;
}

int MillisecondsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Waits until FD is ready for EVENTS; false once the deadline has passed.
bool WaitFor(int fd, short events, Clock::time_point deadline) {
  pollfd entry{fd, events, 0};
  return RetryOnEintr([&] { return ::poll(&entry, 1, MillisecondsLeft(deadline)); }) > 0;
}

bool SendAll(int fd, std::string_view bytes, Clock::time_point deadline) {
  while (!bytes.empty()) {
    const ssize_t sent =
        RetryOnEintr([&] { return ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL); });
    if (sent > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(sent));
    } else if (sent < 0 && errno == EAGAIN) {
      if (!WaitFor(fd, POLLOUT, deadline)) return false;
    } else {
      return false;
    }
  }
  return true;
}

// Reads until DONE says the bytes read so far suffice.
template <class Done>
bool ReceiveUntil(int fd, std::string& bytes, Done done, Clock::time_point deadline) {
  char buffer[256];
  while (!done(bytes)) {
    if (!WaitFor(fd, POLLIN, deadline)) return false;
    const ssize_t got = RetryOnEintr([&] { return ::recv(fd, buffer, sizeof buffer, 0); });
    if (got > 0) {
      bytes.append(buffer, static_cast<std::size_t>(got));
    } else if (got < 0 && errno == EAGAIN) {
      continue;
    } else {
      return false;
    }
  }
  return true;
}

void AppendUint32(std::string& message, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) message += static_cast<char>((value >> (8 * i)) & 0xFF);
}

void PadTo8(std::string& message) {
  while (message.size() % 8 != 0) message += '\0';
}

// The bus's Hello call, serial 1, little-endian: the first message a client must send.
std::string HelloCall() {
  std::string message{'l', 1, 0, 1};  // method call, no flags, protocol version 1
  AppendUint32(message, 0);           // no body
  AppendUint32(message, 1);           // serial
  const std::size_t fields_length_at = message.size();
  AppendUint32(message, 0);
  auto field = [&message](char code, char type, std::string_view value) {
    PadTo8(message);
    message += code;
    message += '\1';
    message += type;
    message += '\0';
    AppendUint32(message, static_cast<std::uint32_t>(value.size()));
    message += value;
    message += '\0';
  };
  field(1, 'o', "/org/freedesktop/DBus");  // path
  field(6, 's', "org.freedesktop.DBus");   // destination
  field(2, 's', "org.freedesktop.DBus");   // interface
  field(3, 's', "Hello");                  // member
  const auto fields_length = static_cast<std::uint32_t>(message.size() - fields_length_at - 4);
  for (int i = 0; i < 4; ++i) {
    message[fields_length_at + i] = static_cast<char>((fields_length >> (8 * i)) & 0xFF);
  }
  PadTo8(message);
  return message;
}

bool Connect(int fd, const BusSocket& bus, Clock::time_point deadline) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // A file's name needs its terminating zero; an abstract name its leading one.
  if (bus.name.empty() || bus.name.size() > sizeof address.sun_path - 1) return false;
  std::memcpy(address.sun_path + (bus.abstract ? 1 : 0), bus.name.data(), bus.name.size());
  const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + bus.name.size() + 1);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0) return true;
  if (errno != EINPROGRESS && errno != EINTR) return false;
  if (!WaitFor(fd, POLLOUT, deadline)) return false;
  int error = 0;
  socklen_t size = sizeof error;
  return ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
}

std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (;;) {
    const auto at = text.find(separator);
    parts.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + 1);
  }
}

}  // namespace

std::optional<BusSocket> LocalBusSocket(std::string_view address) {
  const auto colon = address.find(':');
  if (colon == std::string_view::npos || address.substr(0, colon) != "unix") return std::nullopt;
  std::optional<BusSocket> socket;
  for (const auto pair : Split(address.substr(colon + 1), ',')) {
    const auto equals = pair.find('=');
    if (equals == std::string_view::npos) return std::nullopt;
    const auto key = pair.substr(0, equals);
    if (key != "path" && key != "abstract") continue;
    auto value = Unescape(pair.substr(equals + 1));
    if (!value || socket) return std::nullopt;
    socket = BusSocket{std::move(*value), key == "abstract"};
  }
  return socket;
}

bool BusAnswers(const BusSocket& bus, Clock::time_point deadline) {
  const UniqueFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  const int fd = socket.get();
  if (!socket.valid() || !Connect(fd, bus, deadline)) return false;
  // EXTERNAL: the peer's user, as the kernel tells the bus, named in hex digits of its
  // decimal form. The authentication, BEGIN and the Hello call go in one write, as a
  // bus takes them: one round trip to the bus instead of two.
  std::string handshake("\0AUTH EXTERNAL ", 15);
  for (const char digit : std::to_string(::getuid())) (handshake += '3') += digit;
  handshake += "\r\nBEGIN\r\n" + HelloCall();
  // The bus's answer: "OK <guid>" on a line, then the first message, whose header is 16
  // bytes at least.
  std::string answer;
  auto complete = [](const std::string& got) {
    const auto line_end = got.find("\r\n");
    return line_end != std::string::npos &&
           (got.rfind("OK ", 0) != 0 || got.size() >= line_end + 2 + 16);
  };
  if (!SendAll(fd, handshake, deadline) || !ReceiveUntil(fd, answer, complete, deadline) ||
      answer.rfind("OK ", 0) != 0) {
    return false;
  }
  // The first message back answers the call: a method return (2), not an error (3).
  return answer[answer.find("\r\n") + 2 + 1] == 2;
}

void SettleSessionBus(Clock::time_point deadline) {
  std::string addresses;
  if (const char* set = std::getenv("DBUS_SESSION_BUS_ADDRESS"); set != nullptr && *set != '\0') {
    addresses = set;
  } else if (const char* runtime = std::getenv("XDG_RUNTIME_DIR");
             runtime != nullptr && *runtime != '\0') {
    // libdbus's own choice without the variable, before it would start a bus itself.
    const std::string path = std::string(runtime) + "/bus";
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0 && S_ISSOCK(status.st_mode)) {
      addresses = "unix:path=" + Escape(path);
    }
  }
  const std::string_view all(addresses);
  for (const auto address : Split(all, ';')) {
    if (address.empty()) continue;
    const auto socket = LocalBusSocket(address);
    if (!socket) {
      // Qt tries the rest from here on, without the ones that did not answer.
      const auto rest = all.substr(static_cast<std::size_t>(address.data() - all.data()));
      ::setenv("DBUS_SESSION_BUS_ADDRESS", std::string(rest).c_str(), 1);
      return;
    }
    if (BusAnswers(*socket, deadline)) {
      ::setenv("DBUS_SESSION_BUS_ADDRESS", std::string(address).c_str(), 1);
      return;
    }
  }
  ::setenv("DBUS_SESSION_BUS_ADDRESS", kNoBus, 1);
}

}  // namespace platform::ui
