#include "exam_disk/probes/volume_label.h"

#include <blkid.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

namespace exam_disk {

DeviceSignatures ProbeSignatures(int device_fd) {
  DeviceSignatures found;
  const std::unique_ptr<std::remove_pointer_t<blkid_probe>, decltype(&blkid_free_probe)> probe(
      blkid_new_probe(), &blkid_free_probe);
  if (!probe || blkid_probe_set_device(probe.get(), device_fd, 0, 0) != 0) return found;
  blkid_probe_enable_superblocks(probe.get(), 1);
  blkid_probe_set_superblocks_flags(probe.get(), BLKID_SUBLKS_LABEL | BLKID_SUBLKS_TYPE);
  blkid_probe_enable_partitions(probe.get(), 1);
  if (blkid_do_fullprobe(probe.get()) != 0) return found;
  const char* value = nullptr;
  std::size_t length = 0;
  if (blkid_probe_lookup_value(probe.get(), "LABEL", &value, &length) == 0 && value != nullptr) {
    found.label = std::string(value);
  }
  found.partition_table = blkid_probe_has_value(probe.get(), "PTTYPE") != 0;
  return found;
}

std::optional<BlockDevice> FindDeviceByLabel(const std::string& label) {
  char* name = blkid_evaluate_tag("LABEL", label.c_str(), nullptr);
  if (name == nullptr) return std::nullopt;
  const std::string path(name);
  std::free(name);
  int error = 0;
  return BlockDeviceAtPath(path, error);
}

}  // namespace exam_disk
