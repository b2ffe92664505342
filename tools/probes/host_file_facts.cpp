#include "exam_disk/probes/host_file_facts.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "platform/eintr.h"
#include "platform/unique_fd.h"

namespace exam_disk {

std::optional<HostFileFacts> LookAtHostFile(const std::string& path, std::size_t head_bytes) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return std::nullopt;
  HostFileFacts facts;
  facts.device = st.st_dev;
  facts.inode = st.st_ino;
  facts.regular = S_ISREG(st.st_mode);
  if (!facts.regular || head_bytes == 0) return facts;
  // Only a regular file is opened: opening a FIFO or a device can block or act on it.
  const platform::linux_impl::UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd.valid()) return facts;
  facts.head.resize(head_bytes);
  const ssize_t got = platform::linux_impl::RetryOnEintr(
      [&] { return read(fd.get(), facts.head.data(), head_bytes); });
  facts.head.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  return facts;
}

bool SameFile(const std::string& path, const HostFileFacts& facts) {
  const std::optional<HostFileFacts> other = LookAtHostFile(path, 0);
  return other && other->device == facts.device && other->inode == facts.inode;
}

bool HostFolderExists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace exam_disk
