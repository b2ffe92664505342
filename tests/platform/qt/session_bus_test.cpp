// The session bus check: which addresses name a local socket, and a bus that takes the
// connection but never answers, or closes it, or refuses the authentication.
#include "platform/ui/session_bus.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "test_support/drives.h"

namespace {

using platform::ui::BusAnswers;
using platform::ui::BusSocket;
using platform::ui::LocalBusSocket;
using platform::ui::SettleSessionBus;
using test_support::ScopedEnv;

struct AddressCase {
  const char* address;
  // Holds no value when the address must yield no local socket; the flag in BusSocket tells an
  // abstract name from a file system path.
  std::optional<BusSocket> socket;
};

class Addresses : public testing::TestWithParam<AddressCase> {};

TEST_P(Addresses, NameTheirLocalSocket) {
  const auto& expected = GetParam().socket;
  const auto socket = LocalBusSocket(GetParam().address);
  // Stops the test when only one side holds a socket, so the dereferences below run only with both
  // present.
  ASSERT_EQ(socket.has_value(), expected.has_value());
  if (expected) {
    EXPECT_EQ(socket->name, expected->name);
    EXPECT_EQ(socket->abstract, expected->abstract);
  }
}

// A comma ends the value, so a guid after it is left out of the name. Escapes are decoded:
// "a%20b%2cc" becomes "a b,c", while a cut-off "%2" or the non-hex "%zz" voids the whole address,
// as does giving both path and abstract.
INSTANTIATE_TEST_SUITE_P(
    All, Addresses,
    testing::Values(
        AddressCase{"unix:path=/run/user/1000/bus", BusSocket{"/run/user/1000/bus", false}},
        AddressCase{"unix:path=/tmp/dbus-x,guid=0123abcd", BusSocket{"/tmp/dbus-x", false}},
        AddressCase{"unix:abstract=/tmp/dbus-Q,guid=1", BusSocket{"/tmp/dbus-Q", true}},
        AddressCase{"unix:path=/tmp/a%20b%2cc", BusSocket{"/tmp/a b,c", false}},
        AddressCase{"unix:path=/tmp/a%2", std::nullopt},
        AddressCase{"unix:path=/tmp/a%zz", std::nullopt},
        AddressCase{"unix:path=/a,abstract=b", std::nullopt},
        AddressCase{"unix:tmpdir=/tmp", std::nullopt}, AddressCase{"unix:path", std::nullopt},
        AddressCase{"tcp:host=localhost,port=1234", std::nullopt},
        AddressCase{"autolaunch:", std::nullopt}, AddressCase{"", std::nullopt}));

// A listening socket in a scratch folder; SERVE runs on each connection it accepts.
class FakeBus {
 public:
  explicit FakeBus(void (*serve)(int)) : path_(dir_.path() / "bus") {
    listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The zeroed struct and the size less one keep the path terminated; a longer path would be
    // cut, and Socket() would then name a different file than the one bound.
    std::strncpy(address.sun_path, path_.c_str(), sizeof address.sun_path - 1);
    EXPECT_EQ(::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(::listen(listener_, 4), 0);
    // Started only after listen(), so a client can connect as soon as the constructor returns. The
    // thread accepts a single connection.
    server_ = std::thread([this, serve] {
      const int peer = ::accept(listener_, nullptr, nullptr);
      if (peer < 0) return;
      serve(peer);
      ::close(peer);
    });
  }
  // The order matters: shutdown wakes a thread still blocked in accept(), join waits for it, and
  // only then is the descriptor closed, so the thread never uses a closed one. With a peer still
  // being served, join lasts until SERVE returns.
  ~FakeBus() {
    ::shutdown(listener_, SHUT_RDWR);
    server_.join();
    ::close(listener_);
  }
  BusSocket Socket() const { return {path_.string(), false}; }

 private:
  // Declared before path_, which the constructor builds from it.
  test_support::TempDir dir_{"bus"};
  std::filesystem::path path_;
  int listener_ = -1;
  std::thread server_;
};

// Reads what the client sends until it closes.
void Silent(int peer) {
  char buffer[256];
  // Ends at 0, when the client has closed, or at -1 on an error.
  while (::read(peer, buffer, sizeof buffer) > 0) {
  }
}

void Refuses(int peer) {
  char buffer[256];
  // Waits for the client to speak first, then sends the refusal without its terminating NUL.
  if (::read(peer, buffer, sizeof buffer) > 0) {
    const char reply[] = "REJECTED EXTERNAL\r\n";
    (void)!::write(peer, reply, sizeof reply - 1);
  }
  Silent(peer);
}

// Returning is enough: the server thread closes the peer right after.
void ClosesAtOnce(int) {}

TEST(BusAnswers, NotABusThatIsSilentClosesOrRefusesBeforeTheDeadline) {
  for (const auto serve : {Silent, Refuses, ClosesAtOnce}) {
    // A fresh bus per behaviour. Its destructor joins the thread, so Silent and Refuses also need
    // BusAnswers to have closed its connection.
    FakeBus bus(serve);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(BusAnswers(bus.Socket(), start + std::chrono::milliseconds(300)));
    // Well above the 300 ms deadline, to leave room for a slow machine while still catching a wait
    // without end.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  }
}

TEST(BusAnswers, NotWhereNothingListens) {
  const test_support::TempDir dir("bus");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // The first path does not exist; the second exists but is no socket.
  EXPECT_FALSE(BusAnswers({(dir.path() / "none").string(), false}, deadline));
  EXPECT_FALSE(BusAnswers({"/dev/null", false}, deadline));
}

std::string SessionBusAfterSettling() {
  SettleSessionBus(std::chrono::steady_clock::now() + std::chrono::milliseconds(300));
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  // A std::string must not be built from a null pointer, so an unset variable gets a text of its
  // own.
  return address != nullptr ? address : "(unset)";
}

// What Qt is left to connect to: never a bus that did not answer, and never nothing,
// which would let libdbus start a bus of its own.
TEST(SettleSessionBus, LeavesQtNoBusThatDidNotAnswer) {
  const test_support::TempDir runtime("runtime");
  // An empty folder, so that a real bus of the user running the test is not found there.
  const ScopedEnv runtime_dir("XDG_RUNTIME_DIR", runtime.path().c_str());
  {
    FakeBus silent(Silent);
    const std::string address = "unix:path=" + silent.Socket().name;
    const ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", address.c_str());
    EXPECT_EQ(SessionBusAfterSettling(), "unix:path=/dev/null");
  }
  {
    FakeBus silent(Silent);
    // Addresses in the list are separated by ";". Only the silent first one is removed, and the
    // rest stays as written.
    const std::string address = "unix:path=" + silent.Socket().name + ";tcp:host=localhost,port=1";
    const ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", address.c_str());
    EXPECT_EQ(SessionBusAfterSettling(), "tcp:host=localhost,port=1");
  }
  {
    const ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", "tcp:host=localhost,port=1");
    // An address that names no local socket is left as it was.
    EXPECT_EQ(SessionBusAfterSettling(), "tcp:host=localhost,port=1");
  }
  {
    // No variable and no bus in the runtime folder: libdbus would start one.
    const ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", nullptr);
    EXPECT_EQ(SessionBusAfterSettling(), "unix:path=/dev/null");
  }
}

}  // namespace
