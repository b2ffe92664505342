// Drives the companion lookup as the program does: prints "found 0xID" or "none" for
// CLASS and, given MESSAGE WPARAM LPARAM (numbers in C notation), posts that message
// to the window found. With --hold it then waits for a line on stdin, looks again,
// prints the result, and posts to the window found first.
//
// companion_probe [--hold] CLASS [MESSAGE WPARAM LPARAM]

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "platform/companion.h"

namespace {

void Report(const std::optional<platform::NativeWindow>& window) {
  if (window) {
    std::printf("found 0x%x\n", static_cast<unsigned>(*window));
  } else {
    std::printf("none\n");
  }
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  int next = 1;
  const bool hold = next < argc && std::strcmp(argv[next], "--hold") == 0;
  if (hold) ++next;
  if (argc - next != 1 && argc - next != 4) {
    std::fprintf(stderr, "usage: companion_probe [--hold] CLASS [MESSAGE WPARAM LPARAM]\n");
    return 64;
  }
  const std::string class_name = argv[next];

  auto services = platform::ConnectWindowServices();
  const auto window = services->FindWindowByClass(class_name);
  Report(window);
  if (hold) {
    char line[16];
    if (std::fgets(line, sizeof line, stdin) == nullptr) return 65;
    Report(services->FindWindowByClass(class_name));
  }
  if (window && argc - next == 4) {
    services->PostWindowMessage(
        *window, static_cast<std::uint32_t>(std::strtoul(argv[next + 1], nullptr, 0)),
        std::strtol(argv[next + 2], nullptr, 0), std::strtol(argv[next + 3], nullptr, 0));
  }
  return 0;
}
