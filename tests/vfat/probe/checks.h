#pragma once

// What every phase of the probe shares: its checks, printed one line each, and the
// record the host compares with mtools.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/win_error.h"

namespace vfat_probe {

// The record the host compares with mtools; its host-side copy is in run-vm-test.sh.
inline constexpr std::string_view kTicket = "1234567890";
inline constexpr std::string_view kName = "\xD5\xC5 Wei";  // code page 936 "张 Wei"
inline constexpr std::string_view kPaperCode = "ABC";
// The earlier record the host puts on some images, and the stick phase writes before the
// final one; its host-side copy is in run-vm-test.sh too.
inline constexpr std::string_view kEarlierTicket = "0987654321";
inline constexpr std::string_view kEarlierName = "OLD";
inline constexpr std::string_view kEarlierPaperCode = "VB1";

class Checks {
 public:
  void Expect(bool ok, const std::string& what);
  int ExitCode() const;

 private:
  int failures_ = 0;
};

std::string Hex(std::uint32_t value);

// Runs an operation that must succeed; an error it raises fails the check.
void ExpectNoError(Checks& c, const std::string& what, const std::function<void()>& operation);

// Runs an operation that must raise the input/output error with this number and text.
void ExpectInOutError(Checks& c, const std::string& what, platform::WinError number,
                      std::string_view text, const std::function<void()>& operation);

// The record's bytes, encoded here cell by cell rather than with the writer's encoder.
std::string ExpectedRecord(std::string_view ticket, std::string_view name,
                           std::string_view paper_code);

}  // namespace vfat_probe
