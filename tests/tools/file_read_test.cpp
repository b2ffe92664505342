/*
 * Builds real files, links, a FIFO and small folder trees in temporary directories and checks how
 * two ways of reading treat them. ReadRegularFile takes a host path, follows a link to its target
 * and refuses by file type and by size. ReadDriveFile and FindDriveEntry take a drive root and a
 * list of path components instead, match names ignoring ASCII case and do not follow links. A
 * refusal comes back as a problem, and the tests look for a few words inside its reason, so the
 * rest of the wording is free to change.
 */
#include "exam_disk/file_read.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <string>

#include "test_support/drives.h"

namespace {

namespace fs = std::filesystem;
using test_support::TempDir;
using test_support::WriteHostFile;

TEST(ReadRegularFile, ReadsAFileAndFollowsALinkToOne) {
  TempDir dir("read");
  // The length 2 must be given: a plain C string starting with NUL would make an empty file. The
  // NUL also shows that reading does not stop at a zero byte.
  WriteHostFile(dir.path() / "r.nam", std::string("\0\x01", 2));
  fs::create_symlink(dir.path() / "r.nam", dir.path() / "link.nam");
  for (const char* name : {"r.nam", "link.nam"}) {
    const auto content = exam_disk::ReadRegularFile((dir.path() / name).string());
    ASSERT_TRUE(content.ok()) << name << ": " << content.problem().reason;
    EXPECT_EQ(content.value(), std::string("\0\x01", 2)) << name;
  }
}

TEST(ReadRegularFile, RefusesWhatIsNotARegularFileWithoutOpeningIt) {
  TempDir dir("read");
  const fs::path fifo = dir.path() / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);  // opening it for reading would block
  // The type that counts is the target's, since the path itself is a link. Reading this device
  // would never reach an end of file.
  fs::create_symlink("/dev/zero", dir.path() / "zero.nam");
  const std::array<std::pair<fs::path, const char*>, 4> cases = {{
      {fifo, "a FIFO"},
      {dir.path(), "a folder"},
      {dir.path() / "zero.nam", "a device"},
      {dir.path() / "missing.nam", "No such file or directory"},
  }};
  for (const auto& [path, why] : cases) {
    const auto content = exam_disk::ReadRegularFile(path.string());
    ASSERT_FALSE(content.ok()) << path;
    EXPECT_NE(content.problem().reason.find(why), std::string::npos)
        << path << ": " << content.problem().reason;
  }
}

TEST(ReadRegularFile, RefusesAFileOverTheCap) {
  TempDir dir("read");
  WriteHostFile(dir.path() / "big", std::string(101, 'x'));
  WriteHostFile(dir.path() / "edge", std::string(100, 'x'));
  EXPECT_NE(exam_disk::ReadRegularFile((dir.path() / "big").string(), 100)
                .problem()
                .reason.find("larger"),
            std::string::npos);
  EXPECT_EQ(exam_disk::ReadRegularFile((dir.path() / "edge").string(), 100).value().size(), 100u);
  // The default cap: a sparse file of 1 MiB + 1 is refused without reading it.
  const fs::path huge = dir.path() / "huge";
  WriteHostFile(huge, "");
  // Growing the file this way sets its length without writing any data, so the test stays cheap.
  fs::resize_file(huge, exam_disk::kMaxRecordFileSize + 1);
  EXPECT_NE(exam_disk::ReadRegularFile(huge.string()).problem().reason.find("larger"),
            std::string::npos);
}

TEST(DriveFile, FindsNamesIgnoringAsciiCaseAndPrefersTheExactOne) {
  TempDir drive("drive");
  fs::create_directory(drive.path() / "SOURCE");
  WriteHostFile(drive.path() / "SOURCE" / "TEST20.NAM", "upper");
  // Both components differ in case from what is on the drive, so the folder and the file each need
  // the case-blind match.
  const std::array<std::string_view, 2> record = {"Source", "test20.nam"};
  auto content = exam_disk::ReadDriveFile(drive.path(), record);
  EXPECT_EQ(content.value(), "upper");
  const auto entry = exam_disk::FindDriveEntry(drive.path(), record);
  ASSERT_TRUE(entry);
  // The entry carries the spelling found on the drive, not the one asked for.
  EXPECT_EQ(entry->host_path, drive.path() / "SOURCE" / "TEST20.NAM");
  EXPECT_TRUE(entry->regular);
  EXPECT_EQ(entry->size, 5u);

  // The host file system must tell case apart for both files to exist. The folder still matches
  // only by ignoring case, while the file name now has an exact match, which wins over TEST20.NAM.
  WriteHostFile(drive.path() / "SOURCE" / "test20.nam", "exact");
  EXPECT_EQ(exam_disk::ReadDriveFile(drive.path(), record).value(), "exact");
  // Two names that differ only in case, neither exact: none is taken.
  WriteHostFile(drive.path() / "SOURCE" / "Test20.nam", "");
  // TEST20.NAM, test20.nam and Test20.nam are all equal to TEST20.nAM once case is ignored, so
  // choosing one would be a guess.
  const std::array<std::string_view, 2> other = {"source", "TEST20.nAM"};
  EXPECT_FALSE(exam_disk::FindDriveEntry(drive.path(), other));
}

TEST(DriveFile, NeverFollowsALinkOnTheDisk) {
  TempDir drive("drive");
  TempDir outside("outside");
  WriteHostFile(outside.path() / "test20.nam", "secret");
  // A linked folder on the way and a linked file at the end are both refused.
  fs::create_directory_symlink(outside.path(), drive.path() / "Source");
  const std::array<std::string_view, 2> record = {"Source", "test20.nam"};
  EXPECT_FALSE(exam_disk::ReadDriveFile(drive.path(), record).ok());
  // This removes the link itself and leaves the outside folder in place, so the file link made
  // below has a real target.
  fs::remove(drive.path() / "Source");
  fs::create_directory(drive.path() / "Source");
  fs::create_symlink(outside.path() / "test20.nam", drive.path() / "Source" / "test20.nam");
  const auto content = exam_disk::ReadDriveFile(drive.path(), record);
  ASSERT_FALSE(content.ok());
  EXPECT_NE(content.problem().reason.find("symbolic link"), std::string::npos)
      << content.problem().reason;
  // Finding and reading differ here: a link is still reported as an entry, so a caller has to look
  // at regular before using it.
  const auto entry = exam_disk::FindDriveEntry(drive.path(), record);
  ASSERT_TRUE(entry);
  EXPECT_FALSE(entry->regular);
}

}  // namespace
