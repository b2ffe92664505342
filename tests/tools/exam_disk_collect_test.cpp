// exam-disk collect as a process: the disk in drive A: a real tmpfs or ext4 mount, the
// collection a real folder (and a full or read-only tmpfs where that is the point).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "disk/exam_disk.h"
#include "disk/login_record.h"
#include "disk/record_layout.h"
#include "exam_disk_process.h"
#include "test_support/drives.h"

namespace {

namespace fs = std::filesystem;
using test_support::ReadHostFile;
using test_support::ScratchMount;
using test_support::TempDir;
using test_support::WriteHostFile;
using tool_test::Outcome;

// Three characters of two bytes each, so 6 bytes and 6 cells in a record.
const std::string kOuyangXiu = "\xC5\xB7\xD1\xF4\xD0\xDE";  // 欧阳修 in code page 936
// The first 4 bytes of the name above: a valid name that differs from the roster's.
const std::string kOuyang = "\xC5\xB7\xD1\xF4";             // 欧阳

// Puts "collect" in front of the arguments and runs the tool on the given drive. The default
// locale is LANG=C, so the messages compared in the tests are the English ones; a test for another
// language passes its own.
Outcome Collect(const std::vector<std::string>& args, const fs::path& drive,
                std::vector<std::string> locale = {"LANG=C"}) {
  tool_test::RunOptions options;
  options.drive = drive;
  options.locale = std::move(locale);
  std::vector<std::string> full = {"collect"};
  full.insert(full.end(), args.begin(), args.end());
  return tool_test::RunExamDisk(full, options);
}

// A login as exam-login makes it, on the disk at root.
void LogIn(const fs::path& root, const std::string& ticket, const std::string& name,
           const std::string& code) {
  // Goes through the disk library's writer, so the record is complete and correctly laid out. A
  // second login on the same disk replaces the first record.
  disk::WriteLoginRecord(*test_support::FileServicesOn(root), ticket, name, code);
}

// A file in the disk's A:\Source, written as it stands.
void PlantInSource(const fs::path& root, const std::string& name, const std::string& bytes) {
  // Writes past the record writer, so a test can plant contents that a finished login would not
  // leave. The Source folder may already exist.
  fs::create_directories(root / "Source");
  WriteHostFile(root / "Source" / name, bytes);
}

// Every entry of a folder, hidden ones too, with its bytes.
std::vector<std::pair<std::string, std::string>> Entries(const fs::path& folder) {
  // A directory is listed in no fixed order, so the entries are sorted before they are compared.
  // Hidden names are not filtered out, which lets a temporary left behind by collect show up as an
  // extra entry.
  std::vector<std::pair<std::string, std::string>> entries;
  for (const auto& entry : fs::directory_iterator(folder)) {
    entries.emplace_back(entry.path().filename().string(), ReadHostFile(entry.path()));
  }
  std::sort(entries.begin(), entries.end());
  return entries;
}

// The first 8 hex digits of the SHA-256 of the bytes, worked out by the sha256sum program so that
// the expected file name does not depend on exam-disk's own hashing. sha256sum starts its line
// with the digest, hence the substr. The input and result files go into `scratch`, beside the
// collection and not in it.
std::string Hash8(const std::string& bytes, const TempDir& scratch) {
  const fs::path file = scratch.path() / "hash-input";
  WriteHostFile(file, bytes);
  const std::string command = "sha256sum '" + file.string() + "' > '" + file.string() + ".sum'";
  // A missing sha256sum or a failed write ends the test here instead of giving a wrong expected
  // name.
  if (std::system(command.c_str()) != 0) throw std::runtime_error("sha256sum failed");
  return ReadHostFile(file.string() + ".sum").substr(0, 8);
}

// Collects the same disk three times: into a new folder, into the same folder again, and into a
// second folder. The first adds one file, the second adds nothing, and the third makes a file with
// the same name and bytes.
TEST(ExamDiskCollect, CopiesTheRecordOnceUnderItsOwnNameAndCountsTheRoster) {
  auto drive = ScratchMount::Tmpfs(1 << 20);
  LogIn(drive->path(), "0012345678", kOuyangXiu, "VFP2");
  const std::string record = ReadHostFile(drive->path() / "Source" / "test20.nam");
  TempDir work("collect");
  const fs::path folder = work.path() / "room 12";  // made by collect
  // Two candidates, one of whom is on the disk; this gives the "1/2" at the start of the line and
  // the one missing in the summary.
  WriteHostFile(work.path() / "roster.csv", "0012345678,欧阳修\n0000000002,王五\n");
  const std::string roster = (work.path() / "roster.csv").string();

  const Outcome first = Collect({"--roster", roster, folder.string()}, drive->path());
  EXPECT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(first.out,
            "1/2 collected: 0012345678 欧阳修 VFP2\n"
            "disks: 1 collected, 0 already collected, 0 not collected\n"
            "collection " +
                folder.string() +
                ": 1 records, 1 ticket numbers\n"
                "roster: 2 candidates, 1 collected, 1 missing\n");
  EXPECT_EQ(first.err, "");
  // A tmpfs has no identity of its own: the name has "folder" in its place.
  const std::string name = "0012345678_folder_" + Hash8(record, work) + ".nam";
  // The copy has to equal the record byte for byte, and nothing else may be in the folder.
  const std::vector<std::pair<std::string, std::string>> collected = {{name, record}};
  EXPECT_EQ(Entries(folder), collected);

  const Outcome again = Collect({"--roster", roster, folder.string()}, drive->path());
  EXPECT_EQ(again.status, 0) << again.err;
  // Compares the first line only. The count stays at 1/2, because a record already there is not
  // counted twice.
  EXPECT_EQ(again.out.substr(0, again.out.find('\n')),
            "1/2 already collected: 0012345678 欧阳修 VFP2 (nothing added)");
  EXPECT_EQ(Entries(folder), collected);

  // Another clerk's collection of the same disk names it alike, so folders merge by copying.
  const fs::path other = work.path() / "other";
  EXPECT_EQ(Collect({other.string()}, drive->path()).status, 0);
  EXPECT_EQ(Entries(other), collected);
}

TEST(ExamDiskCollect, AnotherRecordOfACollectedTicketIsKeptBesideItAndFlagged) {
  auto drive = ScratchMount::Tmpfs(1 << 20);
  TempDir work("collect");
  const fs::path folder = work.path() / "c";
  WriteHostFile(work.path() / "roster.tsv", "0012345678\t欧阳修\n");
  LogIn(drive->path(), "0012345678", kOuyangXiu, "VFP2");
  ASSERT_EQ(Collect({folder.string()}, drive->path()).status, 0);
  // The folder holds a single file at this point, so front() is that file. Its name is needed for
  // the message that points to the earlier record.
  const std::string first_name = Entries(folder).front().first;

  // The same ticket number with a shorter name. The bytes differ, so the hash in the file name
  // differs too and the second copy does not replace the first.
  LogIn(drive->path(), "0012345678", kOuyang, "VFP2");
  const Outcome o =
      Collect({"--roster", (work.path() / "roster.tsv").string(), folder.string()}, drive->path());
  // Both records are kept and the line still says "collected", but the exit status is 1, because
  // someone has to decide between them.
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out.substr(0, o.out.find("disks:")),
            "1/1 collected: 0012345678 欧阳 VFP2\n"
            "  another record with this ticket number is in the collection (" +
                first_name +
                "): both are kept; find out which disk is the candidate's\n"
                "  the name differs from the roster's (欧阳修)\n");
  EXPECT_EQ(Entries(folder).size(), 2u);
}

TEST(ExamDiskCollect, ARecordThatDoesNotDecodeIsKeptAsEvidence) {
  auto drive = ScratchMount::Tmpfs(1 << 20);
  const std::string whole = disk::LoginRecordBytes("0012345678", kOuyangXiu, "VFP2");
  // The whole record is (4 + 40) + (4 + 24) + (4 + 16) = 92 bytes. Cut at 50 it ends 2 bytes into
  // the cell at offset 48, the first byte of the name.
  const std::string cut = whole.substr(0, 50);
  PlantInSource(drive->path(), "test20.nam", cut);
  TempDir work("collect");
  const Outcome o = Collect({(work.path() / "c").string()}, drive->path());
  EXPECT_EQ(o.status, 1);
  // "undecoded" stands where the ticket number would be, as the record does not decode. The hash
  // is that of the 50 bytes found, not of the whole record.
  const std::string name = "undecoded_folder_" + Hash8(cut, work) + ".nam";
  EXPECT_EQ(o.out.substr(0, o.out.find("disks:")),
            "collected as evidence, not a valid login record: the record is incomplete: the "
            "login was cut short, as when the stick is pulled out or the computer switched off "
            "while it is written (offset 48: file ends inside a cell: 50 bytes is not a multiple "
            "of 4)\n  kept as " +
                name + "\n");
  const std::vector<std::pair<std::string, std::string>> kept = {{name, cut}};
  EXPECT_EQ(Entries(work.path() / "c"), kept);
}

// An ext4 file system with a chosen UUID, loop-mounted for the life of the object (root).
class Ext4Mount {
 public:
  // Makes the image, then mounts it on a folder beside it. If a command fails, Run throws, the
  // constructor does not finish and the destructor does not run; the temporary folder is still
  // removed, as it is a member already built.
  explicit Ext4Mount(const std::string& uuid) {
    const fs::path image = dir_.path() / "disk.img";
    fs::create_directory(mount_point());
    // The image is an ordinary file, not a block device, which is what -F makes mkfs accept. The
    // size at the end, 4M, is the size it gets.
    Run("mkfs.ext4 -q -F -U " + uuid + " '" + image.string() + "' 4M");
    Run("mount -o loop '" + image.string() + "' '" + mount_point().string() + "'");
    mounted_ = true;
  }
  // The body runs before `dir_` is destroyed, so the file system is unmounted before the folder it
  // is mounted in is removed.
  ~Ext4Mount() {
    // A mount left behind would outlive the test's folder.
    if (mounted_ && std::system(("umount '" + mount_point().string() + "'").c_str()) != 0) {
      // Reported as a test failure and not thrown: an exception leaving a destructor would end the
      // whole program.
      ADD_FAILURE() << "could not unmount " << mount_point();
    }
  }
  fs::path mount_point() const { return dir_.path() / "mnt"; }

 private:
  static void Run(const std::string& command) {
    // Drops the command's stdout but leaves its stderr, so the reason for a failure can still be
    // read in the test log.
    if (std::system((command + " >/dev/null").c_str()) != 0) {
      throw std::runtime_error("failed (the test needs root and loop devices): " + command);
    }
  }
  TempDir dir_{"ext4"};
  bool mounted_ = false;
};

// The stick's own identity goes into the name: here the file system's UUID.
TEST(ExamDiskCollect, NamesTheRecordAfterItsFileSystem) {
  const std::string uuid = "3e6be9de-8139-11d1-9106-a43f08d823a6";
  Ext4Mount drive(uuid);
  LogIn(drive.mount_point(), "0012345678", kOuyangXiu, "VFP2");
  const std::string record = ReadHostFile(drive.mount_point() / "Source" / "test20.nam");
  TempDir work("collect");
  EXPECT_EQ(Collect({(work.path() / "c").string()}, drive.mount_point()).status, 0);
  // Ticket number, file system UUID with its hyphens, and hash, joined by underscores. On the
  // tmpfs drives above, the middle part was the word "folder".
  const std::vector<std::pair<std::string, std::string>> collected = {
      {"0012345678_" + uuid + "_" + Hash8(record, work) + ".nam", record}};
  EXPECT_EQ(Entries(work.path() / "c"), collected);
}

// Disks whose record is not collected: each is reported, and the collection stays empty.
struct NotCollectedCase {
  const char* label;
  std::function<void(const fs::path& root)> plant;
  // The line about the disk, without its newline; the test adds that and the summary.
  std::string line;
};

class ExamDiskCollectRefuses : public ::testing::TestWithParam<NotCollectedCase> {};

// The output is compared in full, so the reason has to be the one line before the summary. The
// folder is expected to exist although nothing went into it: listing a missing folder would throw.
TEST_P(ExamDiskCollectRefuses, ReportsTheDiskAndCollectsNothing) {
  auto drive = ScratchMount::Tmpfs(1 << 20);
  GetParam().plant(drive->path());
  TempDir work("collect");
  const fs::path folder = work.path() / "c";
  const Outcome o = Collect({folder.string()}, drive->path());
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, GetParam().line + "\n" +
                       "disks: 0 collected, 0 already collected, 1 not collected\n"
                       "collection " +
                       folder.string() + ": 0 records, 0 ticket numbers\n");
  EXPECT_TRUE(Entries(folder).empty());
}

// An empty record and a lone temporary get the same message: neither has a byte under the record's
// own name, so there is nothing to keep as evidence.
INSTANTIATE_TEST_SUITE_P(
    Disks, ExamDiskCollectRefuses,
    ::testing::Values(
        NotCollectedCase{"no_record", [](const fs::path&) {},
                         "not collected: the disk holds no login record"},
        NotCollectedCase{"run_tag",
                         [](const fs::path& root) {
                           // Inside this lambda `fs` is the file services object and hides the
                           // namespace alias of the same name.
                           auto fs = test_support::FileServicesOn(root);
                           disk::WriteLoginRecord(*fs, "0012345678", kOuyangXiu, "VFP2");
                           // The record written just before is complete, so the tag is the only
                           // reason left for not collecting it.
                           ASSERT_EQ(disk::PlaceRunTag(*fs), disk::TagPlacement::kPlaced);
                         },
                         "not collected: the disk carries a run tag (A:\\RUN.TAG): the exam is "
                         "still running on it, or exam-login did not end normally; once "
                         "exam-login no longer runs on it, remove the tag with exam-disk "
                         "clear-tag"},
        NotCollectedCase{"empty_record",
                         [](const fs::path& root) { PlantInSource(root, "test20.nam", ""); },
                         "not collected: an interrupted login, which left no record"},
        NotCollectedCase{"temporary_only",
                         [](const fs::path& root) { PlantInSource(root, "~TEST20.TMP", "\x0A"); },
                         "not collected: an interrupted login, which left no record"},
        NotCollectedCase{"record_is_a_link",
                         [](const fs::path& root) {
                           fs::create_directories(root / "Source");
                           // The target exists and has nothing to do with exams. Following the
                           // link would bring its content into the collection, as a record that
                           // does not decode.
                           fs::create_symlink("/etc/passwd", root / "Source" / "test20.nam");
                         },
                         "not collected: the login record cannot be read: a symbolic link, "
                         "not read"}),
    [](const auto& info) { return info.param.label; });

// Bad input: a clear error, nothing collected, the disk as it was.
class ExamDiskCollectBadInput : public ::testing::Test {
 protected:
  // The disk starts with a valid record and no tag, so whatever a test sees fail is due to its
  // folder or roster. The drive is mounted by the member's initialiser, before this runs.
  void SetUp() override { LogIn(drive_->path(), "0012345678", kOuyangXiu, "VFP2"); }

  // Collect into folder; checks that it failed with `error` alone.
  void ExpectRefused(const std::vector<std::string>& args, const std::string& error,
                     int status = 1) {
    // The record is read before and after the run and has to be the same. stderr is compared in
    // full and stdout has to be empty, so the run must stop before it prints a line about a disk
    // or a summary.
    const std::string before = ReadHostFile(drive_->path() / "Source" / "test20.nam");
    const Outcome o = Collect(args, drive_->path());
    EXPECT_EQ(o.status, status);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, error);
    EXPECT_EQ(ReadHostFile(drive_->path() / "Source" / "test20.nam"), before);
  }

  std::unique_ptr<ScratchMount> drive_ = ScratchMount::Tmpfs(1 << 20);
  TempDir work_{"collect"};
};

TEST_F(ExamDiskCollectBadInput, AReadOnlyCollectionFolder) {
  auto collection = ScratchMount::Tmpfs(1 << 20);
  collection->RemountReadOnly();
  // Tried twice: with the mount's own folder, which exists, and with one that would have to be
  // made in it. Both have to give the same reason.
  ExpectRefused({collection->path().string()},
                "exam-disk: " + collection->path().string() +
                    ": cannot collect into this folder: it is on a read-only disk\n");
  ExpectRefused({(collection->path() / "new").string()},
                "exam-disk: " + (collection->path() / "new").string() +
                    ": cannot collect into this folder: it is on a read-only disk\n");
}

TEST_F(ExamDiskCollectBadInput, AFolderThisUserMayNotWriteIn) {
  const fs::path folder = work_.path() / "c";
  fs::create_directory(folder);
  // Opens the parent to other users, so that user 4343 can reach the folder and the refusal comes
  // from the folder itself.
  ASSERT_EQ(chmod(work_.path().c_str(), 0755), 0);
  // Without write permission for anybody. Root would not be stopped by that, which is why the run
  // below uses another user.
  ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
  tool_test::RunOptions options;
  options.drive = drive_->path();
  options.as_user = 4343;
  const Outcome o = tool_test::RunExamDisk({"collect", folder.string()}, options);
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, "exam-disk: " + folder.string() +
                       ": cannot collect into this folder: this user may not write in it\n");
  EXPECT_TRUE(Entries(folder).empty());
}

TEST_F(ExamDiskCollectBadInput, AMissingParentFolder) {
  // Two levels are missing. Collect makes the last folder of the path, not the ones above it.
  const fs::path folder = work_.path() / "none" / "c";
  ExpectRefused({folder.string()},
                "exam-disk: " + folder.string() +
                    ": cannot collect into this folder: it is not a folder, or the folder it "
                    "would be made in does not exist\n");
}

TEST_F(ExamDiskCollectBadInput, ARosterThatDoesNotParseStopsBeforeTheFolderIsMade) {
  // The first line is good; the second has a ticket number of 5 digits instead of 10, and the
  // message has to give that line's number.
  WriteHostFile(work_.path() / "roster.csv", "0012345678,欧阳修\n12345,王五\n");
  const fs::path folder = work_.path() / "c";
  const Outcome o = Collect({"--roster", (work_.path() / "roster.csv").string(), folder.string()},
                            drive_->path());
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.err.find("roster.csv: line 2: "), std::string::npos) << o.err;
  // The roster is read before anything is created, so a typing error in it leaves no empty folder
  // behind.
  EXPECT_FALSE(fs::exists(folder));
}

// The collection's disk fills up in the middle of the copy: no file, whole or partial, and
// no temporary stays.
TEST_F(ExamDiskCollectBadInput, ADiskThatFillsUpDuringTheCopy) {
  // 3 * 4096 / 4 = 3072 characters, at 4 bytes a cell 12288 bytes for the name alone. The record
  // is therefore far larger than the one page freed below.
  const std::string long_name(3 * 4096 / 4, 'A');  // a record of three pages
  LogIn(drive_->path(), "0012345678", long_name, "VFP2");
  auto collection = ScratchMount::Tmpfs(64 * 1024);
  const fs::path folder = collection->path() / "c";
  // Made while there is still room, so collect finds the folder ready and the shortage hits the
  // copying.
  fs::create_directory(folder);
  // Fill it up, then free one page: room for the check, not for the record.
  const std::string page(4096, 'x');
  // Has no end condition of its own: it stops at the first write that fails. The mount holds 64
  // KiB, so 4096-byte fillers run out of room after 16 at most. The filler that failed may have
  // been left empty or partial and is removed.
  for (int i = 0;; ++i) {
    const fs::path filler = collection->path() / ("filler" + std::to_string(i));
    try {
      WriteHostFile(filler, page);
    } catch (const std::exception&) {
      fs::remove(filler);
      break;
    }
  }
  fs::remove(collection->path() / "filler0");
  const Outcome o = Collect({folder.string()}, drive_->path());
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out.substr(0, o.out.find('\n')),
            "not collected: the record could not be put into the collection");
  EXPECT_EQ(o.err, "exam-disk: " + folder.string() +
                       ": cannot collect into this folder: its disk is full\n");
  // Entries lists hidden names as well, so a temporary left from the failed copy would be found
  // here.
  EXPECT_TRUE(Entries(folder).empty());
}

TEST(ExamDiskCollectLanguage, TheLineForADiskInChinese) {
  // Comes first, because the Chinese text expected below depends on this locale being there.
  tool_test::RequireLocale("zh_CN.UTF-8");
  auto drive = ScratchMount::Tmpfs(1 << 20);
  LogIn(drive->path(), "0012345678", kOuyangXiu, "VFP2");
  TempDir work("collect");
  const Outcome o = Collect({(work.path() / "c").string()}, drive->path(), {"LANG=zh_CN.UTF-8"});
  EXPECT_EQ(o.status, 0) << o.err;
  // Without a roster there is no total, so the line starts with a plain 1 where the roster runs
  // above have 1/2.
  EXPECT_EQ(o.out.substr(0, o.out.find('\n')), "1 已收集：0012345678 欧阳修 VFP2");
}

}  // namespace
