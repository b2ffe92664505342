#include "timing.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "checks.h"
#include "disk/login_record.h"
#include "test_support/faulty_file_services.h"

namespace vfat_probe {
namespace {

// For comparison only: the file services with FlushFileBuffers and FlushFolder doing
// nothing, so that the record stays in the page cache.
class WithoutFlushes final : public test_support::FaultyFileServices {
 public:
  using FaultyFileServices::FaultyFileServices;
  platform::WinError FlushFileBuffers(platform::FileHandle) override {
    return platform::kErrorSuccess;
  }
  platform::WinError FlushFolder(std::string_view) override { return platform::kErrorSuccess; }
};

void Print(const char* what, std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  std::printf("timing: WriteLoginRecord %s: median %.1f ms (%.1f to %.1f, %zu runs)\n", what,
              ms[ms.size() / 2], ms.front(), ms.back(), ms.size());
}

}  // namespace

int TimeTheWrite(platform::FileServices& files) {
  constexpr int kRounds = 5;
  Checks c;
  WithoutFlushes unflushed(files);
  std::vector<double> with, without;
  const auto time = [&](platform::FileServices& through, std::vector<double>& into) {
    const auto start = std::chrono::steady_clock::now();
    ExpectNoError(c, "WriteLoginRecord",
                  [&] { disk::WriteLoginRecord(through, kTicket, kName, kPaperCode); });
    into.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count());
  };
  // Alternating, the unflushed one first, so that the last record is a flushed one.
  for (int round = 0; round < kRounds; ++round) {
    time(unflushed, without);
    time(files, with);
  }
  Print("with its flushes", with);
  Print("without flushes", without);
  return c.ExitCode();
}

}  // namespace vfat_probe
