// The one file reader, as FileServices::ReadWholeFile opens it on drive A: and as
// ReadHostFile opens a path of the host: what is read, what is refused unopened.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/file_services.h"
#include "platform/host_files.h"
#include "test_support/drives.h"

namespace {

using namespace platform;
using test_support::WriteHostFile;
namespace fs = std::filesystem;

// Tests make entries straight in drive_ through host calls, so links, FIFOs and names differing
// only in case can be set up without the services. drive_ is the root of A: and also an ordinary
// host folder for ReadHostFile; outside_ holds the targets that links lead to.
class FileReading : public testing::Test {
 protected:
  fs::path Host(std::string_view relative) const { return drive_.path() / relative; }
  // A failed description becomes nullopt, so a test can compare one value for both the kind and
  // the failure.
  std::optional<EntryKind> DriveKind(std::string_view path) {
    EntryFacts facts;
    if (fs_->DescribeEntry(path, facts) != kErrorSuccess) return std::nullopt;
    return facts.kind;
  }
  static std::optional<EntryKind> HostKind(const fs::path& path) {
    EntryFacts facts;
    if (DescribeHostFile(path, facts) != kErrorSuccess) return std::nullopt;
    return facts.kind;
  }

  test_support::TempDir drive_{"drive"};
  test_support::TempDir outside_{"outside"};
  // Must stay below drive_: members are initialized in order of declaration and this one needs the
  // folder's path. It is also destroyed before the folder is removed.
  std::unique_ptr<FileServices> fs_ = test_support::FileServicesOn(drive_.path());
};

TEST_F(FileReading, ReadsAWholeFileFoundAsTheOtherCallsFindIt) {
  fs::create_directory(Host("SOURCE"));
  // Both names match the path asked for when case is ignored. The first in byte order must win:
  // 'T' is 0x54 and 't' is 0x74, so TEST20.nam comes before test20.NAM, whatever order the folder
  // lists them in.
  WriteHostFile(Host("SOURCE/test20.NAM"), "later in byte order");
  // The length is given because the content starts with a zero byte, where a plain C string would
  // end.
  WriteHostFile(Host("SOURCE/TEST20.nam"), std::string("\0\x01", 2));
  std::string bytes;
  ASSERT_EQ(fs_->ReadWholeFile("A:\\Source\\test20.nam", 100, bytes), kErrorSuccess);
  EXPECT_EQ(bytes, std::string("\0\x01", 2));
  EntryFacts facts;
  ASSERT_EQ(fs_->DescribeEntry("a:\\source\\TEST20.NAM", facts), kErrorSuccess);
  // The host path carries the spelling found on the disk, not the one in the call.
  EXPECT_EQ(facts.host_path, Host("SOURCE/TEST20.nam").string());
  EXPECT_EQ(facts.kind, EntryKind::kFile);
  EXPECT_EQ(facts.size, 2u);
  ASSERT_EQ(fs_->DescribeEntry("A:\\", facts), kErrorSuccess);
  EXPECT_EQ(facts.host_path, drive_.path().string());
  EXPECT_EQ(facts.kind, EntryKind::kFolder);

  // A missing last name gives kErrorFileNotFound, a missing folder on the way to it
  // kErrorPathNotFound.
  EXPECT_EQ(fs_->ReadWholeFile("A:\\Source\\none", 100, bytes), kErrorFileNotFound);
  EXPECT_EQ(fs_->ReadWholeFile("A:\\none\\x", 100, bytes), kErrorPathNotFound);
  EXPECT_EQ(fs_->DescribeEntry("A:\\Source\\none", facts), kErrorFileNotFound);
}

TEST_F(FileReading, AFileLargerThanAskedForIsRefusedUnread) {
  // The limit is inclusive: 100 bytes pass a limit of 100, and 101 do not.
  WriteHostFile(Host("edge"), std::string(100, 'x'));
  WriteHostFile(Host("over"), std::string(101, 'x'));
  std::string bytes;
  EXPECT_EQ(fs_->ReadWholeFile("A:\\edge", 100, bytes), kErrorSuccess);
  EXPECT_EQ(bytes.size(), 100u);
  EXPECT_EQ(fs_->ReadWholeFile("A:\\over", 100, bytes), kErrorFileTooLarge);
  // The 100 bytes of the read before are cleared, so a refused call leaves no old content to be
  // taken for the file's.
  EXPECT_EQ(bytes, "");
  EXPECT_EQ(ReadHostFile(Host("over"), 100, bytes), kErrorFileTooLarge);
  // A sparse file far over the limit is refused by its size, not read.
  const fs::path huge = Host("huge");
  WriteHostFile(huge, "");
  // Extends the empty file to 2^40 bytes, 1 TiB, without writing data; the limit below is 2^20
  // bytes, 1 MiB.
  fs::resize_file(huge, std::uintmax_t{1} << 40);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(fs_->ReadWholeFile("A:\\huge", 1 << 20, bytes), kErrorFileTooLarge);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

// Nothing but a plain file is opened on the drive: not through a link, not a file with
// another name, not a FIFO (whose opening would block) or a device.
TEST_F(FileReading, OnTheDriveOnlyAPlainFileIsRead) {
  WriteHostFile(outside_.path() / "record", "outside");
  fs::create_symlink(outside_.path() / "record", Host("symlink"));
  // The file now has two names, which is what makes it kLinkedFile even though it is a regular
  // file. A hard link needs both temporary folders on one file system.
  fs::create_hard_link(outside_.path() / "record", Host("hardlink"));
  fs::create_symlink("/dev/zero", Host("device-link"));
  ASSERT_EQ(mkfifo(Host("fifo").c_str(), 0644), 0);
  fs::create_directory(Host("folder"));
  const struct {
    const char* path;
    EntryKind kind;
  } cases[] = {
      {"A:\\symlink", EntryKind::kSymbolicLink},
      {"A:\\hardlink", EntryKind::kLinkedFile},
      {"A:\\device-link", EntryKind::kSymbolicLink},
      {"A:\\fifo", EntryKind::kFifo},
      {"A:\\folder", EntryKind::kFolder},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // Starts filled so that the check for an empty string proves the refusal clears it.
    std::string bytes = "stale";
    EXPECT_EQ(fs_->ReadWholeFile(c.path, 100, bytes), kErrorAccessDenied);
    EXPECT_EQ(bytes, "");
    // The description names the link itself as the kind, without following it to the file or
    // device behind it.
    EXPECT_EQ(DriveKind(c.path), c.kind);
  }
}

// A path the staff member names may lead through links and to a file with other names;
// folders, FIFOs and devices are still refused unopened.
TEST_F(FileReading, OnTheHostLinksAreFollowedToAFile) {
  const fs::path record = outside_.path() / "record";
  WriteHostFile(record, "bytes");
  fs::create_symlink(record, Host("symlink"));
  fs::create_hard_link(record, Host("hardlink"));
  // By now record has a second name too, so all three paths lead to one file with two names, the
  // case drive A: refuses.
  for (const fs::path& path : {record, Host("symlink"), Host("hardlink")}) {
    SCOPED_TRACE(path);
    std::string bytes;
    EXPECT_EQ(ReadHostFile(path, 100, bytes), kErrorSuccess);
    EXPECT_EQ(bytes, "bytes");
  }

  fs::create_symlink("/dev/zero", Host("device-link"));
  ASSERT_EQ(mkfifo(Host("fifo").c_str(), 0644), 0);
  const struct {
    fs::path path;
    WinError error;
    std::optional<EntryKind> kind;
  } cases[] = {
      {Host("device-link"), kErrorAccessDenied, EntryKind::kDevice},
      {"/dev/null", kErrorAccessDenied, EntryKind::kDevice},
      {Host("fifo"), kErrorAccessDenied, EntryKind::kFifo},
      {drive_.path(), kErrorAccessDenied, EntryKind::kFolder},
      {Host("missing"), kErrorFileNotFound, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    std::string bytes;
    EXPECT_EQ(ReadHostFile(c.path, 100, bytes), c.error);
    EXPECT_EQ(HostKind(c.path), c.kind);
  }
}

}  // namespace
