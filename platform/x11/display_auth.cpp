/*
 * Looks up the authority-file entry for the server at the other end of a connected socket. The
 * peer's address is first reduced to a family and raw address bytes, which together with the
 * display number in decimal form the key for libXau's search.
 */
#include "display_auth.h"

#include <X11/Xauth.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <memory>

namespace platform::x11 {

namespace {

constexpr char kCookieName[] = "MIT-MAGIC-COOKIE-1";

struct FreeAuth {
  void operator()(Xauth* auth) const { XauDisposeAuth(auth); }
};

// Address families of the authority file.
constexpr unsigned short kFamilyInternet = 0;
constexpr unsigned short kFamilyInternet6 = 6;

}  // namespace

std::optional<DisplayAuth> AuthForDisplaySocket(int fd, int number) {
  sockaddr_storage peer{};
  socklen_t peer_length = sizeof peer;
  if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peer_length) != 0) {
    return std::nullopt;
  }
  // Local is the starting assumption; only a peer address that is not loopback replaces it below.
  unsigned short family = FamilyLocal;
  std::string address;
  if (peer.ss_family == AF_INET6) {
    const in6_addr& ip = reinterpret_cast<const sockaddr_in6&>(peer).sin6_addr;
    if (IN6_IS_ADDR_V4MAPPED(&ip)) {
      const auto* v4 = reinterpret_cast<const char*>(&ip) + 12;
      if (std::memcmp(v4, "\x7f\0\0\x01", 4) != 0) {
        family = kFamilyInternet;
        address.assign(v4, 4);
      }
    } else if (!IN6_IS_ADDR_LOOPBACK(&ip)) {
      family = kFamilyInternet6;
      address.assign(reinterpret_cast<const char*>(&ip), sizeof ip);
    }
  } else if (peer.ss_family == AF_INET) {
    const in_addr& ip = reinterpret_cast<const sockaddr_in&>(peer).sin_addr;
    if (ip.s_addr != htonl(INADDR_LOOPBACK)) {
      family = kFamilyInternet;
      address.assign(reinterpret_cast<const char*>(&ip), sizeof ip);
    }
  } else if (peer.ss_family != AF_UNIX) {
    return std::nullopt;
  }
  if (family == FamilyLocal) {
    char host[256] = {};
    // The last byte is held back so that the name ends in a zero even if gethostname cuts it
    // short.
    if (::gethostname(host, sizeof host - 1) != 0) return std::nullopt;
    address = host;
  }

  const std::string display = std::to_string(number);
  char* names[] = {const_cast<char*>(kCookieName)};
  int name_lengths[] = {static_cast<int>(std::strlen(kCookieName))};
  const std::unique_ptr<Xauth, FreeAuth> entry(XauGetBestAuthByAddr(
      family, static_cast<unsigned short>(address.size()), address.data(),
      static_cast<unsigned short>(display.size()), display.data(), 1, names, name_lengths));
  if (!entry) return std::nullopt;
  // The data is binary and may contain zero bytes, so both strings are built from their stored
  // lengths.
  return DisplayAuth{std::string(entry->name, entry->name_length),
                     std::string(entry->data, entry->data_length)};
}

}  // namespace platform::x11
