#include "platform/drive.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "platform/mount_info.h"
#include "test_support/drives.h"

namespace {

using namespace platform;

TEST(DriveFromEnvironment, NamedFolderOrTheFloppyMountPointAndTheUsersSticks) {
  {
    test_support::ScopedEnv env("EXAM_LOGIN_DRIVE_A", "/srv/exam disk");
    const DriveA drive = DriveA::FromEnvironment();
    EXPECT_EQ(drive.root, "/srv/exam disk");
    EXPECT_FALSE(drive.must_be_mount_point);
    EXPECT_TRUE(drive.automounts.empty());
  }
  const passwd* account = getpwuid(getuid());
  ASSERT_NE(account, nullptr);
  for (const char* unset : {static_cast<const char*>(nullptr), ""}) {
    test_support::ScopedEnv env("EXAM_LOGIN_DRIVE_A", unset);
    // The account's name, whatever the environment says.
    test_support::ScopedEnv user("USER", "someone-else");
    const DriveA drive = DriveA::FromEnvironment();
    EXPECT_EQ(drive.root, "/media/floppy0");
    EXPECT_TRUE(drive.must_be_mount_point);
    EXPECT_EQ(drive.automounts, std::filesystem::path("/media") / account->pw_name);
  }
}

// Each folder spelt one way, so that every report and every comparison with the mount
// table agrees: absolute (a relative one fixed against the working folder at start),
// without "." and ".." or a trailing separator.
TEST(DriveFromEnvironment, FoldersAreSpeltOneWay) {
  const std::pair<const char*, std::filesystem::path> cases[] = {
      {"disk", std::filesystem::current_path() / "disk"},
      {"/srv//exam disk/./x/../", "/srv/exam disk"},
      {"/", "/"},
  };
  for (const auto& [named, spelt] : cases) {
    test_support::ScopedEnv env("EXAM_LOGIN_DRIVE_A", named);
    EXPECT_EQ(DriveA::FromEnvironment().root, spelt) << named;
  }
  EXPECT_EQ(DriveA::MountPoint("/media/floppy0/", "/media//u/").automounts, "/media/u");
}

TEST(MountInfo, PathFieldsHaveTheKernelsEscapesUndone) {
  // Escapes are a backslash and three octal digits: 040 is 32, a space; 134 is 92, a backslash;
  // 011 is 9, a tab.
  EXPECT_EQ(DecodeMountInfoPath("/media/exam\\040disk"), "/media/exam disk");
  EXPECT_EQ(DecodeMountInfoPath("/odd\\134name\\011x"), "/odd\\name\tx");
  // An escape cut short is kept as it stands.
  EXPECT_EQ(DecodeMountInfoPath("a\\012b\\134\\04"), "a\nb\\\\04");
}

// The mount that holds an open folder, found by the ID statx gives: a bind mount's root
// field names the folder of its file system that it shows.
TEST(MountInfo, FindsAMountByItsId) {
  const std::string text =
      "22 1 8:17 / /media/floppy0 rw,nosuid shared:1 - vfat /dev/sdb1 rw,utf8\n"
      "230 22 8:17 /SUB\\040x /mnt/bind rw - vfat /dev/sdb1 rw,utf8\n"
      "24 1 8:17 / /broken\n";
  const std::optional<MountEntry> bind = MountWithId(text, 230);
  ASSERT_TRUE(bind.has_value());
  EXPECT_EQ(bind->parent_id, 22U);
  EXPECT_EQ(bind->root, "/SUB x");
  EXPECT_EQ(bind->mount_point, "/mnt/bind");
  EXPECT_EQ(MountWithId(text, 22)->root, "/");
  EXPECT_FALSE(MountWithId(text, 23));
  EXPECT_FALSE(MountWithId(text, 24));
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
      {"missing folder", DriveA::Folder(dir.path() / "missing")},
      {"a file, not a folder", DriveA::Folder(dir.path() / "plain-file")},
      {"empty mount point", DriveA::MountPoint(dir.path() / "unmounted")},
  };
  for (const auto& d : drives) {
    auto fs = MakeFileServices(d.drive);
    for (const auto& [name, call] : EveryCall()) {
      EXPECT_EQ(call(*fs), kErrorNotReady) << d.what << ": " << name;
    }
  }
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "unmounted" / "Source"));
}

TEST(DriveAtMountPoint, IsPresentOnlyWhileMounted) {
  auto mount = test_support::ScratchMount::Tmpfs(1 << 20);
  auto fs = MakeFileServices(DriveA::MountPoint(mount->path()));
  // A trailing separator names the same mount point.
  auto fs_slash = MakeFileServices(DriveA::MountPoint(mount->path().string() + "/"));
  std::uint32_t bits = 0;
  ASSERT_EQ(fs->GetFileAttributes("A:\\", bits), kErrorSuccess);
  EXPECT_EQ(bits, kAttrDirectory);
  EXPECT_EQ(fs_slash->GetFileAttributes("A:\\", bits), kErrorSuccess);
  ASSERT_EQ(fs->CreateDirectory("A:\\Source"), kErrorSuccess);

  // A folder on the disk is no mount point of its own.
  auto inner = MakeFileServices(DriveA::MountPoint(mount->path() / "Source"));
  EXPECT_EQ(inner->GetFileAttributes("A:\\", bits), kErrorNotReady);

  const std::filesystem::path where = mount->path();
  mount.reset();  // unmounted, and the mount point removed
  std::filesystem::create_directory(where);
  EXPECT_EQ(fs->GetFileAttributes("A:\\", bits), kErrorNotReady);
  EXPECT_EQ(fs->CreateDirectory("A:\\Source"), kErrorNotReady);
  EXPECT_TRUE(std::filesystem::is_empty(where));
  std::filesystem::remove(where);
}

}  // namespace
