/*
 * Examines the file system on a device in stages: open, boot sector, label, then a check by
 * fsck.fat. Each stage fills its part of the facts, and the first that fails ends the probe, so
 * the later facts stay as the caller passed them.
 */
#include "exam_disk/probes/device_probe.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "exam_disk/probes/fat_programs.h"
#include "exam_disk/probes/volume_label.h"
#include "platform/eintr.h"

namespace exam_disk {

void ProbeDevice(const BlockDevice& device, bool mounted, DiskFacts& facts, int& device_error) {
  facts.device_found = true;
  device_error = 0;
  const Fd fd = OpenBlockDevice(device, O_RDONLY, device_error);
  if (!fd.valid()) return;
  std::array<std::uint8_t, kBootSectorBytes> sector{};
  const ssize_t got = platform::linux_impl::RetryOnEintr(
      [&] { return ::pread(fd.get(), sector.data(), sector.size(), 0); });
  if (got < 0) {
    device_error = errno;
    return;
  }
  facts.device_readable = true;
  // A device shorter than a boot sector still counts as readable, but its boot sector is not
  // parsed.
  if (got == static_cast<ssize_t>(sector.size())) facts.boot = ParseFatBootSector(sector);
  if (!facts.boot) return;
  facts.label = ProbeSignatures(fd.get()).label;

  const std::optional<std::string> fsck = FindFatProgram("fsck.fat");
  if (!fsck) {
    facts.fsck_missing = true;
    return;
  }
  // With -n fsck.fat only reports and changes nothing. It works on the descriptor already opened,
  // so it checks the same device as the steps above.
  const ProgramRun run = RunFatProgram(*fsck, {"fsck.fat", "-n", kChildDevicePath}, fd.get());
  if (!run.started) {
    facts.fsck_missing = true;
    return;
  }
  facts.fsck = ClassifyFsckOutput(run.exit_status, run.output);
  // Every mount sets the flag; on a mounted file system it says nothing about damage.
  if (mounted && facts.fsck->verdict == FsckVerdict::kDirtyOnly) {
    facts.fsck->verdict = FsckVerdict::kClean;
  }
}

}  // namespace exam_disk
