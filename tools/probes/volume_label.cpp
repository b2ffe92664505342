#include "exam_disk/probes/volume_label.h"

#include <blkid.h>
#include <fcntl.h>
#include <linux/msdos_fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace exam_disk {

DeviceSignatures ProbeSignatures(int device_fd) {
  DeviceSignatures found;
  const std::unique_ptr<std::remove_pointer_t<blkid_probe>, decltype(&blkid_free_probe)> probe(
      blkid_new_probe(), &blkid_free_probe);
  if (!probe || blkid_probe_set_device(probe.get(), device_fd, 0, 0) != 0) return found;
  blkid_probe_enable_superblocks(probe.get(), 1);
  blkid_probe_set_superblocks_flags(probe.get(),
                                    BLKID_SUBLKS_LABEL | BLKID_SUBLKS_UUID | BLKID_SUBLKS_TYPE);
  blkid_probe_enable_partitions(probe.get(), 1);
  if (blkid_do_fullprobe(probe.get()) != 0) return found;
  const char* value = nullptr;
  std::size_t length = 0;
  if (blkid_probe_lookup_value(probe.get(), "LABEL", &value, &length) == 0 && value != nullptr) {
    found.label = std::string(value);
  }
  if (blkid_probe_lookup_value(probe.get(), "UUID", &value, &length) == 0 && value != nullptr) {
    found.uuid = std::string(value);
  }
  found.partition_table = blkid_probe_has_value(probe.get(), "PTTYPE") != 0;
  return found;
}

std::string FileSystemType(int device_fd, std::uint64_t offset, std::uint64_t bytes) {
  const std::unique_ptr<std::remove_pointer_t<blkid_probe>, decltype(&blkid_free_probe)> probe(
      blkid_new_probe(), &blkid_free_probe);
  if (!probe || blkid_probe_set_device(probe.get(), device_fd, static_cast<blkid_loff_t>(offset),
                                       static_cast<blkid_loff_t>(bytes)) != 0) {
    return {};
  }
  blkid_probe_enable_superblocks(probe.get(), 1);
  blkid_probe_set_superblocks_flags(probe.get(), BLKID_SUBLKS_TYPE);
  if (blkid_do_safeprobe(probe.get()) != 0) return {};
  const char* value = nullptr;
  if (blkid_probe_lookup_value(probe.get(), "TYPE", &value, nullptr) != 0 || value == nullptr) {
    return {};
  }
  return value;
}

std::optional<BlockDevice> FindDeviceByLabel(const std::string& label) {
  char* name = blkid_evaluate_tag("LABEL", label.c_str(), nullptr);
  if (name == nullptr) return std::nullopt;
  const std::string path(name);
  std::free(name);
  int error = 0;
  return BlockDeviceAtPath(path, error);
}

std::string VolumeIdentity(int root) {
  struct statx facts {};
  if (statx(root, "", AT_EMPTY_PATH, STATX_BASIC_STATS, &facts) != 0 ||
      (facts.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) == 0 ||
      (facts.stx_attributes & STATX_ATTR_MOUNT_ROOT) == 0) {
    return {};
  }
  std::uint32_t serial = 0;
  if (ioctl(root, FAT_IOCTL_GET_VOLUME_ID, &serial) == 0) {
    char text[16];
    std::snprintf(text, sizeof text, "%04X-%04X", serial >> 16, serial & 0xFFFFu);
    return text;
  }
  const auto device = BlockDeviceByNumber(facts.stx_dev_major, facts.stx_dev_minor);
  if (!device) return {};
  int error = 0;
  const Fd fd = OpenBlockDevice(*device, O_RDONLY | O_NONBLOCK, error);
  if (!fd.valid()) return {};
  return ProbeSignatures(fd.get()).uuid.value_or("");
}

std::vector<BlockDevice> FindDevicesByLabel(const std::string& label) {
  std::vector<BlockDevice> found;
  const auto add = [&found](const char* path) {
    int error = 0;
    std::optional<BlockDevice> device = BlockDeviceAtPath(path, error);
    if (device && std::find(found.begin(), found.end(), *device) == found.end()) {
      found.push_back(std::move(*device));
    }
  };
  // A cache of its own, filled now: no file's earlier findings count.
  blkid_cache cache = nullptr;
  if (blkid_get_cache(&cache, "/dev/null") == 0) {
    if (blkid_probe_all(cache) == 0) {
      blkid_dev_iterate iter = blkid_dev_iterate_begin(cache);
      blkid_dev_set_search(iter, "LABEL", label.c_str());
      blkid_dev dev = nullptr;
      while (blkid_dev_next(iter, &dev) == 0) {
        if (const blkid_dev verified = blkid_verify(cache, dev)) add(blkid_dev_devname(verified));
      }
      blkid_dev_iterate_end(iter);
    }
    blkid_put_cache(cache);
  }
  if (const std::optional<BlockDevice> one = FindDeviceByLabel(label)) {
    if (std::find(found.begin(), found.end(), *one) == found.end()) found.push_back(*one);
  }
  return found;
}

}  // namespace exam_disk
