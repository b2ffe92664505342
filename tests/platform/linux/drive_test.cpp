/*
 * Checks where drive A: is rooted and when it counts as having a disk. The environment gives a
 * DriveA, a root folder plus the demand that it be a mount point, and MakeFileServices turns that
 * into the services the later tests call. A table of calls runs against roots that cannot serve as
 * a disk, then a real tmpfs is mounted and unmounted under services that stay alive.
 */
#include "platform/drive.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "platform/mount_info.h"
#include "test_support/drives.h"

namespace {

using namespace platform;

TEST(DriveFromEnvironment, NamedFolderOrTheFloppyMountPoint) {
  {
    test_support::ScopedEnv env("EXAM_LOGIN_DRIVE_A", "/srv/exam disk");
    const DriveA drive = DriveA::FromEnvironment();
    EXPECT_EQ(drive.root, "/srv/exam disk");
    EXPECT_FALSE(drive.must_be_mount_point);
  }
  // A null and an empty value both have to fall back to the default root. Only the default demands
  // a mount point; a folder named in the variable is taken as it is.
  for (const char* unset : {static_cast<const char*>(nullptr), ""}) {
    test_support::ScopedEnv env("EXAM_LOGIN_DRIVE_A", unset);
    const DriveA drive = DriveA::FromEnvironment();
    EXPECT_EQ(drive.root, "/media/floppy0");
    EXPECT_TRUE(drive.must_be_mount_point);
  }
  {
    // A relative folder is fixed against the working folder at start.
    test_support::ScopedEnv env("EXAM_LOGIN_DRIVE_A", "disk");
    EXPECT_EQ(DriveA::FromEnvironment().root, std::filesystem::current_path() / "disk");
  }
}

TEST(MountInfo, PathFieldsHaveTheKernelsEscapesUndone) {
  // Escapes are a backslash and three octal digits: 040 is 32, a space; 134 is 92, a backslash;
  // 011 is 9, a tab.
  EXPECT_EQ(DecodeMountInfoPath("/media/exam\\040disk"), "/media/exam disk");
  EXPECT_EQ(DecodeMountInfoPath("/odd\\134name\\011x"), "/odd\\name\tx");
  // An escape cut short is kept as it stands.
  EXPECT_EQ(DecodeMountInfoPath("a\\012b\\134\\04"), "a\nb\\\\04");
}

// Every call of the services, with an argument that would succeed on a disk.
std::vector<std::pair<std::string, std::function<WinError(FileServices&)>>> EveryCall() {
  // Calls that take an open handle are left out, since a handle comes only from a CreateFile that
  // succeeded.
  return {
      {"GetFileAttributes root",
       [](FileServices& fs) {
         std::uint32_t bits = 0;
         return fs.GetFileAttributes("A:\\", bits);
       }},
      {"FindFile root",
       [](FileServices& fs) {
         std::uint32_t bits = 0;
         // With a disk present this search gives kErrorFileNotFound, so kErrorNotReady here shows
         // that the drive is tested before the name.
         return fs.FindFile("A:\\", bits);
       }},
      {"FindFile",
       [](FileServices& fs) {
         std::uint32_t bits = 0;
         return fs.FindFile("A:\\RUN.TAG", bits);
       }},
      {"CreateDirectory", [](FileServices& fs) { return fs.CreateDirectory("A:\\Source"); }},
      {"CreateFile",
       [](FileServices& fs) {
         FileHandle handle = kInvalidFileHandle;
         return fs.CreateFile("A:\\RUN.TAG", FileAccess::kWrite, Disposition::kCreateAlways,
                              handle);
       }},
      {"SetFileAttributes", [](FileServices& fs) { return fs.SetFileAttributes("A:\\", 0); }},
      {"DeleteFile", [](FileServices& fs) { return fs.DeleteFile("A:\\RUN.TAG"); }},
      {"MoveFileEx",
       [](FileServices& fs) { return fs.MoveFileEx("A:\\a", "A:\\b", kMoveFileReplaceExisting); }},
      {"FlushFolder", [](FileServices& fs) { return fs.FlushFolder("A:\\"); }},
      {"ReadWholeFile",
       [](FileServices& fs) {
         std::string bytes;
         return fs.ReadWholeFile("A:\\RUN.TAG", 100, bytes);
       }},
      {"DescribeEntry",
       [](FileServices& fs) {
         EntryFacts facts;
         return fs.DescribeEntry("A:\\", facts);
       }},
  };
}

TEST(DriveWithoutDisk, EveryCallGivesNotReady) {
  test_support::TempDir dir;
  test_support::WriteHostFile(dir.path() / "plain-file", "x");
  std::filesystem::create_directory(dir.path() / "unmounted");
  const struct {
    const char* what;
    DriveA drive;
  } drives[] = {
      {"missing folder", {dir.path() / "missing", false}},
      {"a file, not a folder", {dir.path() / "plain-file", false}},
      {"empty mount point", {dir.path() / "unmounted", true}},
  };
  for (const auto& d : drives) {
    auto fs = MakeFileServices(d.drive);
    for (const auto& [name, call] : EveryCall()) {
      EXPECT_EQ(call(*fs), kErrorNotReady) << d.what << ": " << name;
    }
  }
  // This folder exists and could take the new entry, so its absence shows that the refused
  // CreateDirectory did not write beneath the mount point.
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "unmounted" / "Source"));
}

TEST(DriveAtMountPoint, IsPresentOnlyWhileMounted) {
  auto mount = test_support::ScratchMount::Tmpfs(1 << 20);
  // These services outlive the mount, so the later calls show that presence is tested again on
  // each call and not just when they are made.
  auto fs = MakeFileServices(DriveA{mount->path(), true});
  // A trailing separator names the same mount point.
  auto fs_slash = MakeFileServices(DriveA{mount->path().string() + "/", true});
  std::uint32_t bits = 0;
  ASSERT_EQ(fs->GetFileAttributes("A:\\", bits), kErrorSuccess);
  EXPECT_EQ(bits, kAttrDirectory);
  EXPECT_EQ(fs_slash->GetFileAttributes("A:\\", bits), kErrorSuccess);
  ASSERT_EQ(fs->CreateDirectory("A:\\Source"), kErrorSuccess);

  // A folder on the disk is no mount point of its own.
  auto inner = MakeFileServices(DriveA{mount->path() / "Source", true});
  EXPECT_EQ(inner->GetFileAttributes("A:\\", bits), kErrorNotReady);

  // The path is copied first because mount is null after the reset.
  const std::filesystem::path where = mount->path();
  mount.reset();  // unmounted, and the mount point removed
  // The bare folder is put back so that the root exists again with nothing mounted on it; without
  // this the test would only repeat the missing folder case.
  std::filesystem::create_directory(where);
  EXPECT_EQ(fs->GetFileAttributes("A:\\", bits), kErrorNotReady);
  EXPECT_EQ(fs->CreateDirectory("A:\\Source"), kErrorNotReady);
  EXPECT_TRUE(std::filesystem::is_empty(where));
  // This removes only an empty folder, so it relies on the refused call having left nothing
  // behind.
  std::filesystem::remove(where);
}

}  // namespace
