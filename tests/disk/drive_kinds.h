#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "disk/io_error.h"
#include "platform/file_services.h"
#include "test_support/drives.h"

namespace disk_test {

// The host file systems a plain-folder drive A: is tested on.
enum class DriveKind { kExt4Folder, kTmpfs };

std::string DriveKindName(DriveKind kind);

// An empty drive A: of the given kind with the platform's file services on it.
class TestDrive {
 public:
  explicit TestDrive(DriveKind kind, std::size_t tmpfs_bytes = 1 << 20);

  const std::filesystem::path& root() const { return root_; }
  platform::FileServices& fs() { return *fs_; }
  // Only for kTmpfs.
  test_support::ScratchMount& mount() { return *mount_; }

 private:
  std::unique_ptr<test_support::TempDir> dir_;
  std::unique_ptr<test_support::ScratchMount> mount_;
  std::filesystem::path root_;
  std::unique_ptr<platform::FileServices> fs_;
};

// The DOS attributes the host keeps for a file outside of the platform layer: the
// user.DOSATTRIB hex text, or nullopt when there is none.
std::optional<std::uint32_t> HostDosAttributes(const std::filesystem::path& file);

// True when the path names anything, a dangling link included.
bool HostEntryExists(const std::filesystem::path& path);

// Runs body and returns the InOutError it raised; fails the test when it raised none.
template <typename Body>
std::optional<disk::InOutError> CaughtInOutError(Body body) {
  try {
    body();
  } catch (const disk::InOutError& e) {
    return e;
  }
  ADD_FAILURE() << "no InOutError raised";
  return std::nullopt;
}

}  // namespace disk_test
