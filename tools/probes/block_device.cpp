/*
 * Finds block devices through sysfs and gathers what the kernel says about a disk. A device is
 * identified by its major and minor numbers: they lead to its sysfs folder, and that folder gives
 * its name, its partitions and its parent disk. A lookup by path first turns the path into those
 * numbers, and opening a device compares them again on the open descriptor. A sysfs file that
 * cannot be read counts as empty text.
 */
#include "exam_disk/probes/block_device.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/eintr.h"

namespace exam_disk {
namespace {

namespace fs = std::filesystem;

std::string ReadSmallFile(const fs::path& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  std::string value = text.str();
  while (!value.empty() && (value.back() == '\n' || value.back() == ' ')) value.pop_back();
  while (!value.empty() && value.front() == ' ') value.erase(0, 1);
  return value;
}

// sysfs's "MAJOR:MINOR" of a block device folder.
std::optional<BlockDevice> FromSysfs(const fs::path& folder) {
  BlockDevice device;
  device.name = folder.filename().string();
  const std::string number = ReadSmallFile(folder / "dev");
  // "8:17" gives major 8 and minor 17. A folder without a dev file yields empty text, which
  // matches nothing, so the result is nullopt.
  if (std::sscanf(number.c_str(), "%u:%u", &device.major, &device.minor) != 2) return std::nullopt;
  return device;
}

// The link 8:17 resolves to a folder such as .../sdb/sdb1, whose last part is the kernel's name
// and whose parent is the disk. If the link does not resolve, canonical() returns an empty path,
// which the callers test for.
fs::path SysfsFolder(const BlockDevice& device) {
  std::error_code error;
  const fs::path link =
      "/sys/dev/block/" + std::to_string(device.major) + ":" + std::to_string(device.minor);
  return fs::canonical(link, error);
}

bool FolderHasEntries(const fs::path& folder) {
  std::error_code error;
  return fs::is_directory(folder, error) && !fs::is_empty(folder, error);
}

// A partition or disk is swap when /proc/swaps lists its device path.
bool IsSwap(const BlockDevice& device) {
  std::ifstream swaps("/proc/swaps");
  std::string line;
  while (std::getline(swaps, line)) {
    // The separator after the path keeps /dev/sdb1 from matching the line of /dev/sdb10.
    if (line.rfind(device.Path() + " ", 0) == 0 || line.rfind(device.Path() + "\t", 0) == 0) {
      return true;
    }
  }
  return false;
}

}  // namespace

std::optional<BlockDevice> BlockDeviceByNumber(unsigned major, unsigned minor) {
  BlockDevice wanted{"", major, minor};
  const fs::path folder = SysfsFolder(wanted);
  if (folder.empty()) return std::nullopt;
  std::optional<BlockDevice> device = FromSysfs(folder);
  if (!device || device->major != major || device->minor != minor) return std::nullopt;
  return device;
}

// error is written on failure only: stat's errno, ENOTBLK for another kind of file, or ENODEV when
// sysfs has no device of that number.
std::optional<BlockDevice> BlockDeviceAtPath(const std::string& path, int& error) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    error = errno;
    return std::nullopt;
  }
  if (!S_ISBLK(st.st_mode)) {
    error = ENOTBLK;
    return std::nullopt;
  }
  std::optional<BlockDevice> device = BlockDeviceByNumber(major(st.st_rdev), minor(st.st_rdev));
  if (!device) error = ENODEV;
  return device;
}

Fd OpenBlockDevice(const BlockDevice& device, int flags, int& error) {
  Fd fd(platform::linux_impl::RetryOnEintr(
      [&] { return ::open(device.Path().c_str(), flags | O_CLOEXEC | O_NOCTTY); }));
  if (!fd.valid()) {
    error = errno;
    return fd;
  }
  // The node may stand for another device by now, so the numbers are checked on the descriptor
  // that the caller will use, not on the path.
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISBLK(st.st_mode) || major(st.st_rdev) != device.major ||
      minor(st.st_rdev) != device.minor) {
    error = ENODEV;
    return Fd();
  }
  return fd;
}

BlockDevice WholeDiskOf(const BlockDevice& device) {
  const fs::path folder = SysfsFolder(device);
  std::error_code error;
  // The kernel puts a file named partition into the folders of partitions and not into those of
  // whole disks. A whole disk is therefore returned as it came.
  if (!folder.empty() && fs::exists(folder / "partition", error)) {
    if (std::optional<BlockDevice> disk = FromSysfs(folder.parent_path())) return *disk;
  }
  return device;
}

StickFacts ReadStickFacts(const BlockDevice& disk) {
  StickFacts facts;
  facts.disk = disk;
  const fs::path folder = SysfsFolder(disk);
  if (folder.empty()) return facts;
  facts.removable = ReadSmallFile(folder / "removable") == "1";
  facts.vendor = ReadSmallFile(folder / "device" / "vendor");
  facts.model = ReadSmallFile(folder / "device" / "model");
  // sysfs counts in units of 512 bytes whatever the sector size of the device: 2880 gives 1474560
  // bytes. An unreadable size becomes 0.
  facts.size_bytes = std::strtoull(ReadSmallFile(folder / "size").c_str(), nullptr, 10) * 512;
  facts.in_use_by_system = FolderHasEntries(folder / "holders") || IsSwap(disk);
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
    if (!fs::exists(entry.path() / "partition", error)) continue;
    if (std::optional<BlockDevice> partition = FromSysfs(entry.path())) {
      facts.partitions.push_back(*partition);
      // One partition that is held by another device or used as swap marks the whole disk as in
      // use.
      if (FolderHasEntries(entry.path() / "holders") || IsSwap(*partition)) {
        facts.in_use_by_system = true;
      }
    }
  }
  // Directory order is arbitrary, so the minor number puts the partitions into a stable order.
  std::sort(facts.partitions.begin(), facts.partitions.end(),
            [](const BlockDevice& a, const BlockDevice& b) { return a.minor < b.minor; });
  return facts;
}

std::string ReadSysfsValue(const BlockDevice& device, const std::string& relative) {
  const fs::path folder = SysfsFolder(device);
  return folder.empty() ? std::string() : ReadSmallFile(folder / relative);
}

// Joins the wwid, the device's own serial and the serial of the nearest folder above it with
// slashes. Missing parts stay empty, so a disk with none of them gives "/"; an empty result means
// that the device has no sysfs folder.
std::string ReadSerial(const BlockDevice& device) {
  const fs::path folder = SysfsFolder(device);
  if (folder.empty()) return {};
  std::string serial =
      ReadSmallFile(folder / "device" / "wwid") + "/" + ReadSmallFile(folder / "serial");
  std::error_code error;
  for (fs::path at = fs::canonical(folder / "device", error); !error && at.has_relative_path();
       at = at.parent_path()) {
    if (fs::exists(at / "serial", error)) return serial + "/" + ReadSmallFile(at / "serial");
  }
  return serial;
}

}  // namespace exam_disk
