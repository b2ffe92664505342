#include "display_socket.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>

namespace platform::x11 {

using linux_impl::UniqueFd;

namespace {

// connect(2) on a blocking socket, given up when the deadline passes (SO_SNDTIMEO
// bounds a blocking connect). On failure the socket is closed and nothing returned, with
// errno from connect.
UniqueFd ConnectBefore(UniqueFd socket, const sockaddr* address, socklen_t length,
                       Deadline deadline) {
  if (!socket.valid()) return {};
  const auto left = TimeLeft(deadline);
  if (left.count() == 0) {
    errno = ETIMEDOUT;
    return {};
  }
  timeval limit{};
  limit.tv_sec = static_cast<time_t>(left.count() / 1000);
  limit.tv_usec = static_cast<suseconds_t>(left.count() % 1000 * 1000);
  ::setsockopt(socket.get(), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  if (::connect(socket.get(), address, length) != 0) return {};
  const timeval none{};
  ::setsockopt(socket.get(), SOL_SOCKET, SO_SNDTIMEO, &none, sizeof none);
  return socket;
}

UniqueFd ConnectLocal(const std::string& path, bool abstract, Deadline deadline) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::size_t offset = abstract ? 1 : 0;  // an abstract name starts with a NUL
  if (offset + path.size() >= sizeof address.sun_path) {
    errno = ENAMETOOLONG;
    return {};
  }
  std::memcpy(address.sun_path + offset, path.data(), path.size());
  // The abstract name is the NUL and the path, the file name the path and its NUL.
  const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + 1);
  return ConnectBefore(UniqueFd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)),
                       reinterpret_cast<const sockaddr*>(&address), length, deadline);
}

// As libxcb: the abstract socket first; only when it is not there (or nobody listens on
// it) the file.
UniqueFd ConnectLocalSocket(int number, Deadline deadline) {
  const std::string path = LocalSocketPath(number);
  UniqueFd fd = ConnectLocal(path, /*abstract=*/true, deadline);
  if (fd.valid() || (errno != ENOENT && errno != ECONNREFUSED)) return fd;
  return ConnectLocal(path, /*abstract=*/false, deadline);
}

struct FreeAddresses {
  void operator()(addrinfo* addresses) const { ::freeaddrinfo(addresses); }
};
using Addresses = std::unique_ptr<addrinfo, FreeAddresses>;

// One asynchronous name lookup. glibc's helper thread reads the request, its hints and
// its strings until the lookup ends, so they live together.
struct NameLookup {
  std::string host;
  std::string service;
  addrinfo hints{};
  gaicb request{};
};

// getaddrinfo within the deadline (a name server that does not answer would hold a
// plain getaddrinfo for the resolver's whole retry schedule).
Addresses Resolve(const TcpAddress& target, Deadline deadline) {
  auto lookup = std::make_unique<NameLookup>();
  lookup->host = target.host;
  lookup->service = std::to_string(target.port);
  lookup->hints.ai_family = target.ipv6_literal ? AF_INET6 : AF_UNSPEC;
  lookup->hints.ai_socktype = SOCK_STREAM;
  lookup->hints.ai_flags = AI_NUMERICSERV | (target.ipv6_literal ? AI_NUMERICHOST : 0);
  lookup->request.ar_name = lookup->host.c_str();
  lookup->request.ar_service = lookup->service.c_str();
  lookup->request.ar_request = &lookup->hints;
  gaicb* requests[] = {&lookup->request};
  if (::getaddrinfo_a(GAI_NOWAIT, requests, 1, nullptr) != 0) return nullptr;

  while (::gai_error(&lookup->request) == EAI_INPROGRESS) {
    const auto left = TimeLeft(deadline);
    if (left.count() == 0) break;
    timespec wait{static_cast<time_t>(left.count() / 1000),
                  static_cast<long>(left.count() % 1000 * 1000000)};
    const gaicb* const waiting[] = {&lookup->request};
    ::gai_suspend(waiting, 1, &wait);
  }
  const int state = ::gai_error(&lookup->request);
  if (state == EAI_INPROGRESS && ::gai_cancel(&lookup->request) == EAI_NOTCANCELED) {
    // Still running: the helper thread owns the request until it ends, and this process
    // is about to give up on the display. Never freed.
    static_cast<void>(lookup.release());
    return nullptr;
  }
  Addresses addresses(lookup->request.ar_result);
  if (state != 0) return nullptr;
  return addresses;
}

// As libxcb: the addresses in the resolver's order, the first that connects.
UniqueFd ConnectTcp(const DisplayName& name, Deadline deadline) {
  const auto target = TcpAddressOf(name);
  if (!target) return {};
  const Addresses addresses = Resolve(*target, deadline);
  for (const addrinfo* address = addresses.get(); address != nullptr; address = address->ai_next) {
    UniqueFd fd =
        ConnectBefore(UniqueFd(::socket(address->ai_family, address->ai_socktype | SOCK_CLOEXEC,
                                        address->ai_protocol)),
                      address->ai_addr, address->ai_addrlen, deadline);
    if (!fd.valid()) continue;
    // X requests are small and answered one by one; Nagle would hold each back.
    const int on = 1;
    ::setsockopt(fd.get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return fd;
  }
  return {};
}

}  // namespace

UniqueFd ConnectDisplaySocket(const DisplayName& name, Deadline deadline) {
  for (const DisplayTransport transport : TransportsOf(name)) {
    UniqueFd fd = transport == DisplayTransport::kLocalSocket
                      ? ConnectLocalSocket(name.number, deadline)
                      : ConnectTcp(name, deadline);
    if (fd.valid()) return fd;
  }
  return {};
}

}  // namespace platform::x11
