#pragma once

// Behaviour cases of the file services that hold on every drive that keeps DOS
// attributes. They are compiled once into an object library, so that any test binary
// (the host's, or a static one booted on a kernel with vfat) instantiates them on its
// own drives:
//   INSTANTIATE_TEST_SUITE_P(Vfat, FileServicesCase, testing::Values(kind), DriveKindName);

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

#include "platform/file_services.h"

namespace platform_tests {

// A drive A: for one case: its host folder, and whatever keeps it alive (a mount).
struct TestDrive {
  std::filesystem::path root;
  std::shared_ptr<void> keep_alive;
};

struct DriveKind {
  std::string name;
  std::function<TestDrive()> make;
};

inline void PrintTo(const DriveKind& kind, std::ostream* os) { *os << kind.name; }
std::string DriveKindName(const testing::TestParamInfo<DriveKind>& info);

class DriveCase : public testing::TestWithParam<DriveKind> {
 protected:
  void SetUp() override;

  std::filesystem::path Host(std::string_view relative) const { return drive_.root / relative; }
  // Creates (or replaces) a file through the services and writes content in one call.
  platform::WinError Put(std::string_view path, std::string_view content);
  // The attributes GetFileAttributes gives, or ~0u on failure (with a test failure).
  std::uint32_t Attributes(std::string_view path);

  TestDrive drive_;
  std::unique_ptr<platform::FileServices> fs_;
};

// Paths, files, folders, handles: needs nothing of the file system beyond files.
class FileServicesCase : public DriveCase {};
// The DOS attribute rules: needs a drive that stores attributes.
class AttributeCase : public DriveCase {};

}  // namespace platform_tests
