#include "platform/host_files.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "entry_kind.h"
#include "file_reader.h"
#include "platform/errno_error.h"

namespace platform {

WinError ReadHostFile(const std::filesystem::path& path, std::size_t max_size, std::string& bytes) {
  return linux_impl::ReadRegularFile(AT_FDCWD, path.c_str(), linux_impl::Opening::kHostPath,
                                     max_size, bytes);
}

WinError ReadHostFileAt(int folder, const std::string& name, std::size_t max_size,
                        std::string& bytes) {
  return linux_impl::ReadRegularFile(folder, name.c_str(), linux_impl::Opening::kHostPath, max_size,
                                     bytes);
}

WinError DescribeHostFile(const std::filesystem::path& path, EntryFacts& facts) {
  struct stat st {};
  // A failure returns before facts is touched, so the caller's old values remain.
  if (stat(path.c_str(), &st) != 0) return WinErrorFromErrno(errno);
  facts.host_path = path.string();
  facts.kind = linux_impl::KindOf(st);
  facts.size = S_ISREG(st.st_mode) ? static_cast<std::uint64_t>(st.st_size) : 0;
  return kErrorSuccess;
}

}  // namespace platform
