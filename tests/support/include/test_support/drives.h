#pragma once

// Fixtures for tests that work on a real drive A: folder or a real scratch mount.
// Every fixture fails loudly (throws std::runtime_error, which GoogleTest reports as a
// failed test) when it cannot get what it needs; nothing is ever skipped.

#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

#include "platform/file_services.h"

namespace test_support {

// A fresh, empty folder under $TMPDIR (else /tmp), unique per process and per object.
// Removed with everything in it when the object goes.
class TempDir {
 public:
  explicit TempDir(std::string_view tag = "drive");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A file system mounted on a fresh mount point for the life of the object (needs root).
// The destructor detaches the mount and removes the mount point.
class ScratchMount {
 public:
  // tmpfs limited to size_bytes (the kernel rounds up to whole pages), with mode 0755 or
  // the mount options given ("uid=4242,mode=0700").
  static std::unique_ptr<ScratchMount> Tmpfs(std::size_t size_bytes,
                                             std::string_view options = "mode=0755");
  // ramfs: no size limit and no extended attributes (setting one gives EOPNOTSUPP).
  static std::unique_ptr<ScratchMount> Ramfs();

  ~ScratchMount();
  ScratchMount(const ScratchMount&) = delete;
  ScratchMount& operator=(const ScratchMount&) = delete;

  const std::filesystem::path& path() const { return path_; }
  void RemountReadOnly();
  void RemountReadWrite();

 private:
  ScratchMount(std::string fstype, std::string options);
  void Remount(bool read_only);

  std::string fstype_;
  std::string options_;
  std::filesystem::path path_;
};

// The platform's file services with the given folder as drive A:, as EXAM_LOGIN_DRIVE_A
// would name it.
std::unique_ptr<platform::FileServices> FileServicesOn(const std::filesystem::path& root);

// Sets an environment variable for the life of the object and restores the old value
// (or its absence) afterwards.
class ScopedEnv {
 public:
  ScopedEnv(std::string name, const char* value);  // value nullptr: unset
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  bool had_old_ = false;
  std::string old_;
};

// Host-side file helpers for planting and checking fixtures; they throw on failure.
void WriteHostFile(const std::filesystem::path& file, std::string_view bytes);
std::string ReadHostFile(const std::filesystem::path& file);

// What a host file outside drive A: holds and allows, to see that nothing done on the
// drive reached it: content, mode and extended attributes (never following a link).
struct HostFileState {
  std::string content;
  unsigned mode = 0;
  std::map<std::string, std::string> xattrs;
  bool operator==(const HostFileState&) const = default;
};
HostFileState HostFileStateOf(const std::filesystem::path& file);
void PrintTo(const HostFileState& state, std::ostream* os);

// The bytes of a text, for FileServices::WriteFile.
inline std::span<const std::byte> Bytes(std::string_view text) {
  return std::as_bytes(std::span<const char>(text.data(), text.size()));
}

}  // namespace test_support
