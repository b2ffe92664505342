#pragma once

#include <cstdint>
#include <string_view>

namespace shell {

// The companion exam program, found by its window class and notified by one message.
inline constexpr std::string_view kCompanionClass = "KAM Torvane";
inline constexpr std::uint32_t kHandOffMessage = 0x1400;

// The program's start-up: hands off to a running companion, or runs the welcome window
// and the login dialog until the welcome window closes. Returns the exit code: 0, or 1
// (with a line on stderr) when no X display can be opened.
int RunExamLogin(int& argc, char** argv);

}  // namespace shell
