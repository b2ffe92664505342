/*
 * Builds and tears down what drive tests run on: temporary folders, mounted scratch file systems,
 * changed environment variables and host files read back for comparison. Each fixture acquires its
 * resource in the constructor and gives it back in the destructor. Setup failures become
 * exceptions through Fail, while the destructors ignore errors, because throwing during cleanup
 * would end the test process.
 */
#include "test_support/drives.h"

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "platform/drive.h"

namespace test_support {
namespace {

[[noreturn]] void Fail(const std::string& what, int err) {
  throw std::runtime_error(what + ": " + std::strerror(err));
}

// mkdtemp overwrites the six X characters in place, so the pattern is copied into a writable
// buffer with its own terminating NUL. With TMPDIR unset or empty and the tag "mnt", the pattern
// is /tmp/exam-mnt-XXXXXX.
std::filesystem::path MakeUniqueDir(std::string_view tag) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = (tmp != nullptr && *tmp != '\0') ? tmp : "/tmp";
  pattern += "/exam-";
  pattern += tag;
  pattern += "-XXXXXX";
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  if (mkdtemp(buf.data()) == nullptr) Fail("mkdtemp " + pattern, errno);
  return std::filesystem::path(buf.data());
}

}  // namespace

TempDir::TempDir(std::string_view tag) : path_(MakeUniqueDir(tag)) {}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

ScratchMount::ScratchMount(std::string fstype, std::string options)
    : fstype_(std::move(fstype)), options_(std::move(options)), path_(MakeUniqueDir("mnt")) {
  if (mount(fstype_.c_str(), path_.c_str(), fstype_.c_str(), 0, options_.c_str()) != 0) {
    // Saved first, since rmdir may overwrite errno. The folder is removed here because a
    // constructor that throws never gets its destructor run.
    const int err = errno;
    rmdir(path_.c_str());
    Fail("mounting " + fstype_ + " (" + options_ + ") on " + path_.string() +
             " (the test needs root)",
         err);
  }
}

std::unique_ptr<ScratchMount> ScratchMount::Tmpfs(std::size_t size_bytes,
                                                  std::string_view options) {
  // The constructor is private, so std::make_unique could not call it. A size of 65536 with the
  // default options mounts with "size=65536,mode=0755".
  return std::unique_ptr<ScratchMount>(
      new ScratchMount("tmpfs", "size=" + std::to_string(size_bytes) + "," + std::string(options)));
}

std::unique_ptr<ScratchMount> ScratchMount::Ramfs() {
  return std::unique_ptr<ScratchMount>(new ScratchMount("ramfs", "mode=0755"));
}

ScratchMount::~ScratchMount() {
  // MNT_DETACH takes the mount out of the tree even while a file on it is still open. It must
  // precede rmdir, which cannot remove a folder that is a mount point.
  umount2(path_.c_str(), MNT_DETACH);
  rmdir(path_.c_str());
}

void ScratchMount::Remount(bool read_only) {
  const unsigned long flags = MS_REMOUNT | (read_only ? MS_RDONLY : 0);
  if (mount(fstype_.c_str(), path_.c_str(), fstype_.c_str(), flags, options_.c_str()) != 0) {
    Fail(std::string("remounting ") + path_.string() + (read_only ? " read-only" : " read-write"),
         errno);
  }
}

void ScratchMount::RemountReadOnly() { Remount(true); }
void ScratchMount::RemountReadWrite() { Remount(false); }

std::unique_ptr<platform::FileServices> FileServicesOn(const std::filesystem::path& root) {
  return platform::MakeFileServices(platform::DriveA::Folder(root));
}

ScopedEnv::ScopedEnv(std::string name, const char* value) : name_(std::move(name)) {
  // The old value is copied before the change, as the pointer from getenv may not outlive setenv.
  // had_old_ keeps a variable that was set but empty apart from one that was absent.
  if (const char* old = std::getenv(name_.c_str())) {
    had_old_ = true;
    old_ = old;
  }
  const int rc = value != nullptr ? setenv(name_.c_str(), value, 1) : unsetenv(name_.c_str());
  if (rc != 0) Fail("setting " + name_, errno);
}

ScopedEnv::~ScopedEnv() {
  if (had_old_) {
    setenv(name_.c_str(), old_.c_str(), 1);
  } else {
    unsetenv(name_.c_str());
  }
}

void WriteHostFile(const std::filesystem::path& file, std::string_view bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing before the check makes a failed final flush count; a failed open also still shows in
  // the stream state.
  out.close();
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

std::string ReadHostFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + file.string());
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

HostFileState HostFileStateOf(const std::filesystem::path& file) {
  HostFileState state;
  struct stat st {};
  if (lstat(file.c_str(), &st) != 0) Fail("lstat " + file.string(), errno);
  // st_mode holds the file type as well as the permissions, so a regular file with 0644 is stored
  // as 0100644.
  state.mode = st.st_mode;
  state.content = ReadHostFile(file);
  std::string names(4096, '\0');
  const ssize_t length = llistxattr(file.c_str(), names.data(), names.size());
  if (length < 0) Fail("llistxattr " + file.string(), errno);
  // The list is a run of NUL-terminated names. For "user.a" and "user.bc" the length is 15, and at
  // goes 0, 7, 15. Names or a value beyond 4096 bytes make the call fail and throw, so nothing is
  // compared truncated.
  for (std::size_t at = 0; at < static_cast<std::size_t>(length);) {
    const std::string name(names.c_str() + at);
    at += name.size() + 1;
    std::string value(4096, '\0');
    const ssize_t n = lgetxattr(file.c_str(), name.c_str(), value.data(), value.size());
    if (n < 0) Fail("lgetxattr " + name + " of " + file.string(), errno);
    value.resize(static_cast<std::size_t>(n));
    state.xattrs[name] = value;
  }
  return state;
}

void PrintTo(const HostFileState& state, std::ostream* os) {
  *os << "mode 0" << std::oct << state.mode << std::dec << ", " << state.content.size()
      << " bytes, " << state.xattrs.size() << " extended attribute(s)";
}

}  // namespace test_support
