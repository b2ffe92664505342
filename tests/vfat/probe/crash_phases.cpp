/*
 * Runs the login's disk steps and prints what came of them, one function for each phase.
 * CrashLogin does a full run, placing the tag, writing the record and removing the tag, with a
 * marker written to a separate device before it and another right after the record. The other
 * phases report what a drive holds or how the steps fare on it. Those return success whatever they
 * find, so the printed line is the result and has to be read by the caller.
 */
#include "crash_phases.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "checks.h"
#include "disk/exam_disk.h"
#include "disk/io_error.h"
#include "disk/login_record.h"
#include "fat_view.h"

namespace vfat_probe {
namespace {

// One 4 KiB block of the marker device, written past the page cache and waited for, so
// that it reaches the block log before anything the program does next.
bool WriteMarker(std::string_view device, int slot, std::string_view text) {
  // O_DIRECT generally needs the buffer, the length and the offset aligned to the device's block
  // size, hence the aligned allocation and whole slots. Slot 1 starts at byte 4096.
  constexpr std::size_t kBlock = 4096;
  const int fd = ::open(std::string(device).c_str(), O_WRONLY | O_DIRECT | O_SYNC | O_CLOEXEC);
  if (fd < 0) return false;
  std::unique_ptr<void, decltype(&std::free)> block(std::aligned_alloc(kBlock, kBlock), &std::free);
  std::memset(block.get(), 0, kBlock);
  std::memcpy(block.get(), text.data(), std::min(text.size(), kBlock));
  // A short write counts as a failure too.
  const bool written = ::pwrite(fd, block.get(), kBlock, static_cast<off_t>(slot) * kBlock) ==
                       static_cast<ssize_t>(kBlock);
  // The close comes first in the condition so that it also happens when the write failed.
  return ::close(fd) == 0 && written;
}

// "ok", or the Windows error number a step raised, or what else it raised.
template <typename Step>
std::string Outcome(Step step) {
  try {
    step();
    return "ok";
  } catch (const disk::InOutError& e) {
    return std::to_string(platform::Number(e.number()));
  } catch (const std::exception& e) {
    return std::string("\"") + e.what() + "\"";
  }
}

}  // namespace

// The order of the steps is the point: the second marker must follow WriteLoginRecord directly, so
// that a log cut after it can be expected to hold the whole record.
int CrashLogin(platform::FileServices& files, std::string_view marker_device) {
  Checks c;
  c.Expect(WriteMarker(marker_device, 0, "login starts"), "the start marker is written");
  const auto start = std::chrono::steady_clock::now();
  c.Expect(disk::PlaceRunTag(files) == disk::TagPlacement::kPlaced, "the run tag is placed");
  ExpectNoError(c, "WriteLoginRecord",
                [&] { disk::WriteLoginRecord(files, kTicket, kName, kPaperCode); });
  // Where exam-login shows its success message.
  c.Expect(WriteMarker(marker_device, 1, "login returned"), "the success marker is written");
  c.Expect(disk::RemoveRunTag(files) == platform::kErrorSuccess, "the run tag is removed");
  const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
  std::printf("timing: a run (tag placed, record written, tag removed): %.1f ms\n", took.count());
  return c.ExitCode();
}

int LoginAtStart(platform::FileServices& files) {
  std::printf("login at start: %s\n", disk::LoginRecordExists(files) ? "yes" : "no");
  return EXIT_SUCCESS;
}

int KernelState(platform::FileServices& files, const std::filesystem::path& root) {
  const std::optional<std::string> bytes = FileBytes(root / "Source" / "test20.nam");
  std::string record = "none";
  // An optional without a value is unequal to any string, so a missing file falls through both
  // comparisons and stays "none".
  if (bytes == ExpectedRecord(kTicket, kName, kPaperCode)) {
    record = "new";
  } else if (bytes == ExpectedRecord(kEarlierTicket, kEarlierName, kEarlierPaperCode)) {
    record = "earlier";
  } else if (bytes) {
    // The size helps to tell an empty or cut-off record from one with wrong contents.
    record = "other (" + std::to_string(bytes->size()) + " bytes)";
  }
  std::printf("state: record %s, login at start %s\n", record.c_str(),
              disk::LoginRecordExists(files) ? "yes" : "no");
  return EXIT_SUCCESS;
}

int DamagedRun(platform::FileServices& files) {
  // The placement result is dropped, so "ok" means only that nothing was raised.
  const std::string tag = Outcome([&] { (void)disk::PlaceRunTag(files); });
  // Asked before the write below, which could otherwise change the answer. The earlier step cannot
  // prevent it, since Outcome turns its errors into text.
  const bool login = disk::LoginRecordExists(files);
  const std::string record =
      Outcome([&] { disk::WriteLoginRecord(files, kTicket, kName, kPaperCode); });
  std::printf("damaged: tag %s, login at start %s, record %s\n", tag.c_str(), login ? "yes" : "no",
              record.c_str());
  return EXIT_SUCCESS;
}

}  // namespace vfat_probe
