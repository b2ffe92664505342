// The shared behaviour cases on the host's own file systems: a folder on the system disk
// (ext4 here), a tmpfs and a ramfs mount.

#include "file_services_cases.h"
#include "test_support/drives.h"

namespace platform_tests {
namespace {

DriveKind Folder() {
  return {"Folder", [] {
            auto dir = std::make_shared<test_support::TempDir>();
            return TestDrive{dir->path(), dir};
          }};
}

DriveKind Tmpfs() {
  return {"Tmpfs", [] {
            std::shared_ptr<test_support::ScratchMount> mount =
                test_support::ScratchMount::Tmpfs(4 << 20);
            return TestDrive{mount->path(), mount};
          }};
}

DriveKind Ramfs() {
  return {"Ramfs", [] {
            std::shared_ptr<test_support::ScratchMount> mount = test_support::ScratchMount::Ramfs();
            return TestDrive{mount->path(), mount};
          }};
}

INSTANTIATE_TEST_SUITE_P(Host, FileServicesCase, testing::Values(Folder(), Tmpfs(), Ramfs()),
                         DriveKindName);
// tmpfs keeps DOS attributes only on kernels with user xattrs there; its own test below
// the attribute tests follows what the running kernel does.
INSTANTIATE_TEST_SUITE_P(Host, AttributeCase, testing::Values(Folder()), DriveKindName);

}  // namespace
}  // namespace platform_tests
