/*
 * Writes the final login record and, in the second phase, resets the machine in the middle of that
 * write. CutDuringWrite wraps the caller's file services in a FaultyFileServices whose
 * interruption calls CutThePower once the chosen operation has returned for the nth time.
 * WriteAndReturn uses the services as they are and leaves the machine running.
 */
#include "power_cut.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>

#include "checks.h"
#include "disk/login_record.h"
#include "test_support/faulty_file_services.h"

namespace vfat_probe {
namespace {

using test_support::FaultOp;
using test_support::Interruption;

// The emergency restart of the magic SysRq key: no sync, no unmount, no device shutdown,
// as a power cut. qemu, started with -no-reboot, ends there.
[[noreturn]] void CutThePower(const std::string& where) {
  std::printf("vfat-vm: cutting the power %s\n", where.c_str());
  std::fflush(stdout);
  // The reset would lose text still queued: fflush hands it to the terminal, and tcdrain waits
  // until it is sent.
  tcdrain(STDOUT_FILENO);
  const int trigger = open("/proc/sysrq-trigger", O_WRONLY | O_CLOEXEC);
  if (trigger < 0 || write(trigger, "b", 1) != 1) {
    std::printf("FAIL: cannot write to /proc/sysrq-trigger\n");
    std::fflush(stdout);
  }
  // Never returns, as a return would let the record's write go on past the cut point.
  for (;;) pause();
}

}  // namespace

int WriteAndReturn(platform::FileServices& files) {
  Checks c;
  const auto start = std::chrono::steady_clock::now();
  ExpectNoError(c, "WriteLoginRecord",
                [&] { disk::WriteLoginRecord(files, kTicket, kName, kPaperCode); });
  const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
  std::printf("timing: WriteLoginRecord before the power cut: %.1f ms\n", took.count());
  return c.ExitCode();
}

int CutDuringWrite(platform::FileServices& files, std::string_view op, int nth) {
  static const std::map<std::string_view, FaultOp> kOps = {
      {"write", FaultOp::kWrite},
      {"flush", FaultOp::kFlush},
      {"close", FaultOp::kClose},
      {"move", FaultOp::kMove},
      {"flush-folder", FaultOp::kFlushFolder},
  };
  Checks c;
  const auto found = kOps.find(op);
  // Calls are counted from 1, so 0 or less names no call and is refused before anything is
  // written.
  if (found == kOps.end() || nth < 1) {
    c.Expect(false, "a cut point is an operation and a call number: " + std::string(op));
    return c.ExitCode();
  }
  const std::string where = "after " + std::string(op) + " call " + std::to_string(nth);
  test_support::FaultyFileServices cut(files, {},
                                       Interruption{found->second, nth, Interruption::When::kAfter,
                                                    [where] { CutThePower(where); }});
  ExpectNoError(c, "WriteLoginRecord up to the cut",
                [&] { disk::WriteLoginRecord(cut, kTicket, kName, kPaperCode); });
  // Once the cut is made, control never gets here; being here means that the write made fewer than
  // nth such calls or failed first.
  c.Expect(false, "the write ended before " + where);
  return c.ExitCode();
}

}  // namespace vfat_probe
