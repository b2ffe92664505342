/*
 * Prints one line for each check and counts the failures, which decide the exit code of the probe.
 * The helpers run an operation and turn what it raises, or fails to raise, into such a check, so a
 * failed step does not stop the ones after it.
 */
#include "checks.h"

#include <cstdio>
#include <cstdlib>
#include <exception>

#include "disk/io_error.h"
#include "disk/record_layout.h"

namespace vfat_probe {

void Checks::Expect(bool ok, const std::string& what) {
  std::printf("%s: %s\n", ok ? "ok" : "FAIL", what.c_str());
  // Flushed line by line so that the results so far are out even if the process or the machine
  // stops abruptly.
  std::fflush(stdout);
  if (!ok) ++failures_;
}

int Checks::ExitCode() const { return failures_ == 0 ? EXIT_SUCCESS : EXIT_FAILURE; }

std::string Hex(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%02X", value);
  return text;
}

void ExpectNoError(Checks& c, const std::string& what, const std::function<void()>& operation) {
  try {
    operation();
    c.Expect(true, what);
  } catch (const std::exception& e) {
    c.Expect(false, what + " (raised \"" + e.what() + "\")");
  }
}

void ExpectInOutError(Checks& c, const std::string& what, platform::WinError number,
                      std::string_view text, const std::function<void()>& operation) {
  try {
    operation();
    c.Expect(false, what + " (raised nothing)");
  } catch (const disk::InOutError& e) {
    c.Expect(e.number() == number && e.text() == text,
             what + " (raised " + std::to_string(platform::Number(e.number())) + " \"" + e.text() +
                 "\")");
  } catch (const std::exception& e) {
    c.Expect(false, what + " (raised another error: \"" + e.what() + "\")");
  }
}

std::string ExpectedRecord(std::string_view ticket, std::string_view name,
                           std::string_view paper_code) {
  std::string bytes;
  const auto cell = [&bytes](std::uint32_t value) {
    // Lowest byte first: a length of 10 becomes 0A 00 00 00.
    for (int shift = 0; shift < 32; shift += 8) {
      bytes.push_back(static_cast<char>((value >> shift) & 0xFF));
    }
  };
  for (const std::string_view field : {ticket, name, paper_code}) {
    cell(static_cast<std::uint32_t>(field.size()));
    for (const char byte : field) {
      // Going through unsigned char keeps a byte such as 0xD5 from being sign-extended, and the
      // 16-bit cast leaves the upper half of the cell zero.
      cell(static_cast<std::uint16_t>(static_cast<unsigned char>(byte) ^ disk::RecordMask()));
    }
  }
  return bytes;
}

}  // namespace vfat_probe
