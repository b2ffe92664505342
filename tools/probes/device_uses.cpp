/*
 * Collects the signs that a block device is in use: mounts in every mount namespace it can read,
 * loop devices and swap. The data comes from /proc and /sys, where processes and devices may
 * vanish during the walk, so entries that cannot be read are skipped. Paths found there are turned
 * into device numbers, which stay comparable when one device has several names.
 */
#include "exam_disk/probes/device_uses.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "exam_disk/probes/block_device.h"
#include "platform/mount_info.h"

namespace exam_disk {
namespace {

namespace fs = std::filesystem;

std::optional<std::string> ReadText(const fs::path& path) {
  std::ifstream in(path);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string FirstLine(const fs::path& path) {
  std::string line = ReadText(path).value_or("");
  line = line.substr(0, line.find('\n'));
  return line;
}

// nullopt covers both a path that cannot be examined and one that is no block device, such as a
// plain file.
std::optional<DeviceNumber> BlockNodeNumber(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISBLK(st.st_mode)) return std::nullopt;
  return DeviceNumber{major(st.st_rdev), minor(st.st_rdev)};
}

// In /proc the folders named by digits alone are processes. The lambda takes an unsigned char
// because isdigit is undefined for negative values.
bool AllDigits(const std::string& name) {
  return !name.empty() && std::all_of(name.begin(), name.end(),
                                      [](unsigned char c) { return std::isdigit(c) != 0; });
}

}  // namespace

std::vector<NamespaceMountInfo> ReadEveryMountInfo() {
  std::vector<NamespaceMountInfo> spaces;
  std::vector<std::string> seen;
  std::error_code error;
  const fs::path own = fs::read_symlink("/proc/self/ns/mnt", error);
  // Recording this process's own namespace first keeps the loop from listing it again under some
  // process.
  if (!error) seen.push_back(own.string());
  spaces.push_back({"", ReadText("/proc/self/mountinfo").value_or("")});
  for (const fs::directory_entry& entry : fs::directory_iterator("/proc", error)) {
    const std::string pid = entry.path().filename().string();
    if (!AllDigits(pid)) continue;
    std::error_code link_error;
    // The link's text, of the form mnt:[number], is the same for all processes that share a
    // namespace, so one process can speak for them all.
    const std::string space = fs::read_symlink(entry.path() / "ns" / "mnt", link_error).string();
    if (link_error || std::find(seen.begin(), seen.end(), space) != seen.end()) continue;
    const std::optional<std::string> mountinfo = ReadText(entry.path() / "mountinfo");
    if (!mountinfo) continue;  // the process ended meanwhile
    // The namespace is marked as seen only after its table was read. If the process ended too
    // early, another one in the same namespace can still supply it.
    seen.push_back(space);
    spaces.push_back(
        {"process " + pid + " (" + FirstLine(entry.path() / "comm") + ")", *mountinfo});
  }
  return spaces;
}

std::vector<LoopLink> ReadLoopLinks() {
  std::vector<LoopLink> links;
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator("/sys/block", error)) {
    // The entries of /sys/block are links; the resolved folder's last part is the device name.
    const fs::path folder = fs::canonical(entry.path(), error);
    if (error) continue;
    std::string backing = FirstLine(folder / "loop" / "backing_file");
    // The kernel offers backing_file only while a loop device is attached, so empty text means an
    // idle one.
    if (backing.empty()) continue;
    unsigned major_number = 0;
    unsigned minor_number = 0;
    if (std::sscanf(FirstLine(folder / "dev").c_str(), "%u:%u", &major_number, &minor_number) !=
        2) {
      continue;
    }
    LoopLink link;
    link.loop = {folder.filename().string(), major_number, minor_number};
    // Stays empty when the loop device is backed by a plain file instead of a block device.
    link.backing = BlockNodeNumber(backing);
    link.partitions = ReadStickFacts(link.loop).partitions;
    links.push_back(link);
  }
  return links;
}

std::vector<DeviceNumber> ReadSwapDevices() {
  std::vector<DeviceNumber> numbers;
  std::istringstream swaps(ReadText("/proc/swaps").value_or(""));
  std::string line;
  std::getline(swaps, line);  // the heading
  while (std::getline(swaps, line)) {
    // The path, with the kernel's \040 for a blank, then the type and the sizes.
    const std::string path = line.substr(0, line.find_first_of(" \t"));
    // A line "/dev/sdb2 partition ..." yields /dev/sdb2 and its number. Swap files are dropped
    // here, because they are no block devices.
    if (const std::optional<DeviceNumber> number =
            BlockNodeNumber(platform::DecodeMountInfoPath(path))) {
      numbers.push_back(*number);
    }
  }
  return numbers;
}

}  // namespace exam_disk
