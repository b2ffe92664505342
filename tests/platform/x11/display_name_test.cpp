// How a DISPLAY value is read and which ways reach it, against libxcb's own parser
// where both accept a value.
#include "display_name.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace platform::x11 {
namespace {

using enum DisplayTransport;

struct NameCase {
  const char* name;
  const char* value;
  std::optional<DisplayName> parsed;
  std::vector<DisplayTransport> transports;
  std::optional<TcpAddress> tcp;  // where TCP goes, for a name reached over TCP
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name << " \"" << c.value << '"'; }

const NameCase kNames[] = {
    {"Local", ":0", DisplayName{"", "", 0, 0}, {kLocalSocket, kTcp}, TcpAddress{"localhost", 6000}},
    {"LocalScreen",
     ":12.3",
     DisplayName{"", "", 12, 3},
     {kLocalSocket, kTcp},
     TcpAddress{"localhost", 6012}},
    {"UnixHost", "unix:0", DisplayName{"", "unix", 0, 0}, {kLocalSocket}, std::nullopt},
    {"UnixProtocol", "unix/:7", DisplayName{"unix", "", 7, 0}, {kLocalSocket}, std::nullopt},
    {"UnixProtocolHost",
     "unix/somehost:1",
     DisplayName{"unix", "somehost", 1, 0},
     {kLocalSocket},
     std::nullopt},
    {"SshForwarding",
     "localhost:10.0",
     DisplayName{"", "localhost", 10, 0},
     {kTcp},
     TcpAddress{"localhost", 6010}},
    {"Ipv4",
     "127.0.0.1:5",
     DisplayName{"", "127.0.0.1", 5, 0},
     {kTcp},
     TcpAddress{"127.0.0.1", 6005}},
    {"TcpProtocol",
     "tcp/exam-room:2.1",
     DisplayName{"tcp", "exam-room", 2, 1},
     {kTcp},
     TcpAddress{"exam-room", 6002}},
    {"InetProtocol",
     "inet/10.0.0.1:0",
     DisplayName{"inet", "10.0.0.1", 0, 0},
     {kTcp},
     TcpAddress{"10.0.0.1", 6000}},
    {"Ipv6Bracketed",
     "[::1]:3",
     DisplayName{"", "[::1]", 3, 0},
     {kTcp},
     TcpAddress{"::1", 6003, true}},
    {"Ipv6Protocol",
     "inet6/[fe80::1]:0",
     DisplayName{"inet6", "[fe80::1]", 0, 0},
     {kTcp},
     TcpAddress{"fe80::1", 6000, true}},
    // The last ':' ends the host, so a bare IPv6 address works too, as a name.
    {"Ipv6Bare", "::1:4", DisplayName{"", "::1", 4, 0}, {kTcp}, TcpAddress{"::1", 6004}},
    // A protocol the host's socket cannot use, or an unknown one: no way at all.
    {"HostSlashUnix", "exam-room/unix:0", DisplayName{"exam-room", "unix", 0, 0}, {}, std::nullopt},
    {"TcpWithoutHost", "tcp/:0", DisplayName{"tcp", "", 0, 0}, {}, std::nullopt},
    {"UnknownProtocol",
     "decnet/host:0",
     DisplayName{"decnet", "host", 0, 0},
     {},
     TcpAddress{"host", 6000}},
    // Port 65535 is display 59535; a higher number has no TCP port.
    {"HighestPort", "h:59535", DisplayName{"", "h", 59535, 0}, {kTcp}, TcpAddress{"h", 65535}},
    {"BeyondPorts", "h:59536", DisplayName{"", "h", 59536, 0}, {kTcp}, std::nullopt},
    {"Empty", "", std::nullopt, {}, std::nullopt},
    {"NoColon", "exam-room", std::nullopt, {}, std::nullopt},
    {"NoNumber", "host:", std::nullopt, {}, std::nullopt},
    {"Letters", ":x", std::nullopt, {}, std::nullopt},
    {"EmptyScreen", ":0.", std::nullopt, {}, std::nullopt},
    {"TwoScreens", ":0.1.2", std::nullopt, {}, std::nullopt},
    {"TrailingBlank", ":0 ", std::nullopt, {}, std::nullopt},
    {"SocketPath", "/tmp/.X11-unix/X0", std::nullopt, {}, std::nullopt},
    // libxcb takes a sign and wraps numbers beyond its range; this reader refuses them.
    {"Sign", ":+1", std::nullopt, {}, std::nullopt},
    {"Overflow", ":4294967296", std::nullopt, {}, std::nullopt},
};

class DisplayNameTest : public testing::TestWithParam<NameCase> {};

TEST_P(DisplayNameTest, ReadsAsLibxcbDoes) {
  const NameCase& c = GetParam();
  const std::optional<DisplayName> parsed = ParseDisplayName(c.value);
  ASSERT_EQ(parsed, c.parsed);
  if (!parsed) return;
  EXPECT_EQ(TransportsOf(*parsed), c.transports);
  if (std::ranges::count(c.transports, kTcp) > 0) {
    EXPECT_EQ(TcpAddressOf(*parsed), c.tcp);
  }

  // libxcb's parser (host without the protocol, display, screen) agrees.
  char* host = nullptr;
  int number = -1;
  int screen = -1;
  ASSERT_EQ(xcb_parse_display(c.value, &host, &number, &screen), 1);
  EXPECT_EQ(host, parsed->host);
  EXPECT_EQ(number, parsed->number);
  EXPECT_EQ(screen, parsed->screen);
  std::free(host);
}

INSTANTIATE_TEST_SUITE_P(Display, DisplayNameTest, testing::ValuesIn(kNames),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DisplayName, LocalSocketIsTheX11UnixPath) {
  EXPECT_EQ(LocalSocketPath(0), "/tmp/.X11-unix/X0");
  EXPECT_EQ(LocalSocketPath(1024), "/tmp/.X11-unix/X1024");
}

}  // namespace
}  // namespace platform::x11
