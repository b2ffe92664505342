/*
 * Tests how a login record is written, from its exact bytes to what the disk holds when a write is
 * refused, fails or is cut off. Write passes a fixture to disk::WriteLoginRecord, and the host's
 * file is then compared with the bytes decoded from the fixture's hex text. Some cases first put a
 * file, link or folder under the name of the record, its folder or its temporary; others wrap the
 * services in FaultyFileServices to make a numbered call fail or throw. The numbers in the fault
 * table follow the order of calls in the writer, so a step added there shifts them.
 */
#include "disk/login_record.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "disk/exam_disk.h"
#include "disk/io_error.h"
#include "drive_kinds.h"
#include "record_bytes.h"
#include "record_fixtures.h"
#include "test_support/drives.h"
#include "test_support/faulty_file_services.h"

namespace {

namespace fs = std::filesystem;
using disk_test::DriveKind;
using disk_test::FromHex;
using disk_test::HostEntryExists;
using disk_test::RecordFixture;
using disk_test::TestDrive;
using disk_test::ToHex;
using platform::WinError;
using test_support::Fault;
using test_support::FaultOp;
using test_support::FaultyFileServices;
using test_support::HostFileStateOf;
using test_support::Interruption;
using test_support::ReadHostFile;
using test_support::WriteHostFile;

void Write(platform::FileServices& files, const RecordFixture& f) {
  disk::WriteLoginRecord(files, f.ticket, f.name, f.paper_code);
}

// Decoded from the fixture, not built by the record code, so an error in the layout cannot hide on
// both sides.
std::string Bytes(const RecordFixture& f) { return FromHex(f.hex); }

// Lists everything in the folder, which shows a forgotten temporary as well; a folder that does
// not exist makes the iterator throw.
std::set<std::string> HostNames(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// The record file's bytes, or nullopt when there is none.
std::optional<std::string> RecordOn(const fs::path& root) {
  const fs::path record = root / "Source" / "test20.nam";
  // Also the result when the Source folder itself does not exist.
  if (!HostEntryExists(record)) return std::nullopt;
  return ReadHostFile(record);
}

class RecordOnDriveTest : public testing::TestWithParam<std::tuple<DriveKind, RecordFixture>> {
 protected:
  TestDrive drive_{std::get<0>(GetParam())};
  const RecordFixture& fixture() const { return std::get<1>(GetParam()); }
};

TEST_P(RecordOnDriveTest, WritesTheHandComputedBytesOneCellPerWrite) {
  FaultyFileServices counted(drive_.fs());
  Write(counted, fixture());

  const std::string expected = Bytes(fixture());
  EXPECT_EQ(HostNames(drive_.root() / "Source"), std::set<std::string>{"test20.nam"});
  EXPECT_EQ(ToHex(ReadHostFile(drive_.root() / "Source/test20.nam")), ToHex(expected));
  // Parentheses make size / 4 elements of value 4, where braces would make a list of two. A
  // 48-byte record would expect twelve writes.
  EXPECT_EQ(counted.write_sizes(), std::vector<std::size_t>(expected.size() / 4, 4));
  // One entry: the record is created a single time, for reading and writing.
  EXPECT_EQ(counted.create_access(), std::vector{platform::FileAccess::kReadWrite});
  EXPECT_TRUE(counted.open_handles().empty());
  EXPECT_TRUE(disk::LoginRecordExists(drive_.fs()));
}

INSTANTIATE_TEST_SUITE_P(
    Drives, RecordOnDriveTest,
    testing::Combine(testing::Values(DriveKind::kExt4Folder, DriveKind::kTmpfs),
                     testing::Values(disk_test::EmptyNameFixture(), disk_test::InnerBlankFixture(),
                                     disk_test::ChineseNameFixture())),
    [](const auto& info) {
      return disk_test::DriveKindName(std::get<0>(info.param)) + "_" +
             std::get<1>(info.param).label;
    });

TEST(LoginRecordTest, WritingAgainReplacesTheWholeFile) {
  TestDrive drive(DriveKind::kExt4Folder);
  Write(drive.fs(), disk_test::InnerBlankFixture());
  // The second record has an empty name; bytes left from the first would show in the comparison.
  Write(drive.fs(), disk_test::EmptyNameFixture());
  EXPECT_EQ(ToHex(ReadHostFile(drive.root() / "Source/test20.nam")),
            ToHex(Bytes(disk_test::EmptyNameFixture())));
}

TEST(LoginRecordTest, FileNamedSourceGivesCannotCreate) {
  TestDrive drive(DriveKind::kExt4Folder);
  WriteHostFile(drive.root() / "Source", "not a folder");
  try {
    Write(drive.fs(), disk_test::EmptyNameFixture());
    ADD_FAILURE() << "no error raised";
  } catch (const disk::InOutError& e) {
    // Handlers are tried in order: an InOutError is reported here before the ProgramError handler
    // could accept it.
    ADD_FAILURE() << "input/output error " << e.number() << " in place of the folder error";
  } catch (const platform::ProgramError& e) {
    EXPECT_EQ(e.text(), "Cannot create A:\\Source");
  }
  EXPECT_EQ(ReadHostFile(drive.root() / "Source"), "not a folder");
}

TEST(LoginRecordTest, ALinkPlantedForTheFolderIsNeverEntered) {
  test_support::TempDir outside("outside");
  TestDrive drive(DriveKind::kExt4Folder);
  fs::create_directory_symlink(outside.path(), drive.root() / "Source");
  // The thrown type is the same as for a plain file named Source: the link does not count as the
  // folder.
  EXPECT_THROW(Write(drive.fs(), disk_test::EmptyNameFixture()), platform::ProgramError);
  EXPECT_TRUE(fs::is_empty(outside.path()));
}

// What may stand under the record's name when the whole record is renamed over it. Only
// a plain file that is not read-only is replaced (a hidden one too, as Windows renames
// over it); anything else stops the write with "File access denied", is left as it was,
// and nothing outside the drive changes.
struct TargetCase {
  const char* label;
  // The record's folder exists when this runs; outside_file is the target for the link cases.
  std::function<void(const fs::path& record, const fs::path& outside_file)> make;
  // If false, the write must fail and leave the same inode and mode under the name.
  bool replaced;
};
void PrintTo(const TargetCase& c, std::ostream* os) { *os << c.label; }

class RecordTargetTest : public testing::TestWithParam<TargetCase> {};

TEST_P(RecordTargetTest, OnlyAPlainWritableFileIsReplaced) {
  const TargetCase& c = GetParam();
  TestDrive drive(DriveKind::kExt4Folder);
  test_support::TempDir outside("outside");
  const fs::path outside_file = outside.path() / "victim";
  WriteHostFile(outside_file, "keep me");
  // Mode 0440; the hard link case shares it and so is read-only as well.
  fs::permissions(outside_file, fs::perms::owner_read | fs::perms::group_read);
  const auto outside_before = HostFileStateOf(outside_file);
  const fs::path record = drive.root() / "Source" / "test20.nam";
  fs::create_directory(drive.root() / "Source");
  c.make(record, outside_file);
  struct stat before {};
  // lstat looks at a link itself, so the later inode check concerns the name in the folder, not
  // its target.
  ASSERT_EQ(lstat(record.c_str(), &before), 0);

  const RecordFixture f = disk_test::InnerBlankFixture();
  if (c.replaced) {
    Write(drive.fs(), f);
    EXPECT_EQ(ReadHostFile(record), Bytes(f));
  } else {
    const auto error = disk_test::CaughtInOutError([&] { Write(drive.fs(), f); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->text(), "File access denied");
    struct stat after {};
    ASSERT_EQ(lstat(record.c_str(), &after), 0);
    // A rename onto the name would bring another inode, even with equal contents.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode);
  }
  EXPECT_EQ(HostNames(drive.root() / "Source"), std::set<std::string>{"test20.nam"});
  EXPECT_EQ(HostFileStateOf(outside_file), outside_before);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, RecordTargetTest,
    testing::Values(
        TargetCase{"SymbolicLink",
                   [](const fs::path& r, const fs::path& o) { fs::create_symlink(o, r); }, false},
        TargetCase{"HardLink",
                   [](const fs::path& r, const fs::path& o) { fs::create_hard_link(o, r); }, false},
        TargetCase{"Folder", [](const fs::path& r, const fs::path&) { fs::create_directory(r); },
                   false},
        TargetCase{"ReadOnlyFile",
                   [](const fs::path& r, const fs::path&) {
                     WriteHostFile(r, "old");
                     fs::permissions(r, fs::perms::owner_read);
                   },
                   false},
        TargetCase{"HiddenFile",
                   [](const fs::path& r, const fs::path&) {
                     WriteHostFile(r, "old");
                     // Two steps up from Source/test20.nam lead to the drive's root, which the
                     // services take as A:. 0x22 is hidden 0x02 with archive 0x20. A failed ASSERT
                     // leaves just this lambda.
                     ASSERT_EQ(test_support::FileServicesOn(r.parent_path().parent_path())
                                   ->SetFileAttributes("A:\\Source\\test20.nam", 0x22),
                               platform::kErrorSuccess);
                   },
                   true}),
    [](const auto& info) { return std::string(info.param.label); });

// What a killed run may have left under the temporary name. A file or link is removed
// before the write begins; what may not be removed stops the write, is never written
// through, and the earlier record stays.
struct StaleCase {
  const char* label;
  // Runs after an earlier record was written, so the folder and the record are both there.
  std::function<void(const fs::path& stale, const fs::path& outside_file)> make;
  bool written;
};
void PrintTo(const StaleCase& c, std::ostream* os) { *os << c.label; }

class StaleTemporaryTest : public testing::TestWithParam<StaleCase> {};

TEST_P(StaleTemporaryTest, IsRemovedOrStopsTheWriteCleanly) {
  const StaleCase& c = GetParam();
  TestDrive drive(DriveKind::kExt4Folder);
  test_support::TempDir outside("outside");
  const fs::path outside_file = outside.path() / "victim";
  WriteHostFile(outside_file, "keep me");
  const auto outside_before = HostFileStateOf(outside_file);
  Write(drive.fs(), disk_test::EmptyNameFixture());
  const fs::path stale = drive.root() / "Source" / "~TEST20.TMP";
  c.make(stale, outside_file);

  const RecordFixture f = disk_test::InnerBlankFixture();
  if (c.written) {
    Write(drive.fs(), f);
    EXPECT_EQ(RecordOn(drive.root()), Bytes(f));
    EXPECT_FALSE(HostEntryExists(stale));
  } else {
    const auto error = disk_test::CaughtInOutError([&] { Write(drive.fs(), f); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->text(), "File access denied");
    EXPECT_EQ(RecordOn(drive.root()), Bytes(disk_test::EmptyNameFixture()));
    EXPECT_TRUE(HostEntryExists(stale));
  }
  EXPECT_EQ(HostFileStateOf(outside_file), outside_before);
}

// The hard-linked file has had no permission taken away here, so the refusal rests on its second
// name, not on a read-only bit.
INSTANTIATE_TEST_SUITE_P(
    Leftovers, StaleTemporaryTest,
    testing::Values(
        StaleCase{"HalfWritten",
                  [](const fs::path& s, const fs::path&) {
                    // The length is given because the text holds zero bytes, at which a plain C
                    // string would end. Three bytes are less than one 4-byte cell.
                    WriteHostFile(s, std::string("\x0a\0\0", 3));
                  },
                  true},
        StaleCase{"SymbolicLink",
                  [](const fs::path& s, const fs::path& o) { fs::create_symlink(o, s); }, true},
        StaleCase{"Fifo",
                  [](const fs::path& s, const fs::path&) { ASSERT_EQ(mkfifo(s.c_str(), 0644), 0); },
                  true},
        StaleCase{"ReadOnlyFile",
                  [](const fs::path& s, const fs::path&) {
                    WriteHostFile(s, "x");
                    fs::permissions(s, fs::perms::owner_read);
                  },
                  false},
        StaleCase{"Folder", [](const fs::path& s, const fs::path&) { fs::create_directory(s); },
                  false},
        StaleCase{"HardLink",
                  [](const fs::path& s, const fs::path& o) { fs::create_hard_link(o, s); }, false}),
    [](const auto& info) { return std::string(info.param.label); });

// A fault at every step of a whole record: the error that fault gives, no temporary and
// every handle closed, the disk in its earlier state (or, once the record was renamed
// into place but its entry could not be flushed, without a record), and a retry that
// writes it all.
enum class Before { kRecord, kNoFolder };

struct RecordFaultCase {
  std::string label;
  // kRecord starts with an earlier record on the disk, kNoFolder with an empty drive.
  Before before;
  Fault fault;
  // What the error must carry; it differs from the fault's own number for a short write, which
  // reports none.
  WinError number;
  std::string text;
  // The fault comes before the earlier record is deleted to make way for the new one.
  bool earlier_kept;
};
void PrintTo(const RecordFaultCase& c, std::ostream* os) { *os << c.label; }

std::string ErrorText(WinError number) {
  // Number 5 has its own text; 19, for example, gives "I/O error 19".
  return number == WinError{5} ? "File access denied"
                               : "I/O error " + std::to_string(Number(number));
}

// The calls of a write over an earlier record: delete the stale temporary (1), create it,
// the cells, flush the folder (1, the FAT) and the file, close, delete the earlier record
// (2), flush the folder (2), rename, flush the folder (3). Without a folder, it is made
// and flushed (1) with the root (2) first.
std::vector<RecordFaultCase> RecordFaultCases() {
  // Each cell is one write, so this is the number of writes that can fail.
  const std::size_t cells = Bytes(disk_test::InnerBlankFixture()).size() / 4;
  std::vector<RecordFaultCase> cases;
  const auto add = [&](std::string label, Before before, FaultOp op, int nth, WinError number,
                       bool kept) {
    // The number keeps names apart: Create becomes Create5 and Create19.
    label += std::to_string(Number(number));
    cases.push_back({label, before, {op, nth, number}, number, ErrorText(number), kept});
  };
  add("Create", Before::kRecord, FaultOp::kCreate, 1, WinError{5}, true);
  add("Create", Before::kRecord, FaultOp::kCreate, 1, WinError{19}, true);
  add("DeleteStale", Before::kRecord, FaultOp::kDelete, 1, WinError{21}, true);
  // EIO, EROFS and ENOSPC, as the kernel gives them for these steps.
  for (const WinError number : {WinError{21}, WinError{19}, WinError{112}}) {
    add("FlushTemporaryFolder", Before::kRecord, FaultOp::kFlushFolder, 1, number, true);
    add("Flush", Before::kRecord, FaultOp::kFlush, 1, number, true);
    add("Close", Before::kRecord, FaultOp::kClose, 1, number, true);
    // Counts as the second delete because the first is tried on the temporary even though none is
    // there.
    add("DeleteEarlier", Before::kRecord, FaultOp::kDelete, 2, number, true);
    // From here on the earlier record is already deleted, so failing leaves no record.
    add("FlushDeletion", Before::kRecord, FaultOp::kFlushFolder, 2, number, false);
    add("Rename", Before::kRecord, FaultOp::kMove, 1, number, false);
    // Renamed, but the write-through of the new entry failed.
    cases.push_back({"RenamedNotWrittenThrough" + std::to_string(Number(number)),
                     Before::kRecord,
                     {FaultOp::kMove, 1, number, false, true},
                     number,
                     ErrorText(number),
                     false});
    // The new record already stands under its name, yet none may be left: the writer has to take
    // it away again.
    add("FlushFolder", Before::kRecord, FaultOp::kFlushFolder, 3, number, false);
    // With no earlier record, kept is false and the expected result is an absent file.
    add("FlushNewFolder", Before::kNoFolder, FaultOp::kFlushFolder, 1, number, false);
    add("FlushRoot", Before::kNoFolder, FaultOp::kFlushFolder, 2, number, false);
  }
  for (int n = 1; n <= static_cast<int>(cells); ++n) {
    // Even cells get 112 and odd ones 21, giving names such as Write1Refused21 and
    // Write2Refused112.
    add("Write" + std::to_string(n) + "Refused", Before::kRecord, FaultOp::kWrite, n,
        n % 2 == 0 ? WinError{112} : WinError{21}, true);
    // The short write itself reports no error; the writer has to see the missing bytes in the
    // count and raise 101.
    cases.push_back({"Write" + std::to_string(n) + "Short",
                     Before::kRecord,
                     {FaultOp::kWrite, n, {}, true},
                     WinError{101},
                     "Disk full",
                     true});
  }
  return cases;
}

class RecordFaultTest : public testing::TestWithParam<RecordFaultCase> {
 protected:
  TestDrive drive_{DriveKind::kExt4Folder};
};

TEST_P(RecordFaultTest, LeavesTheEarlierStateOrNoRecordAndARetryWritesItAll) {
  const RecordFaultCase& c = GetParam();
  const RecordFixture f = disk_test::InnerBlankFixture();
  std::optional<std::string> earlier;
  if (c.before == Before::kRecord) {
    // Goes to the drive's own services, so these calls do not use up the fault's count.
    Write(drive_.fs(), disk_test::EmptyNameFixture());
    earlier = Bytes(disk_test::EmptyNameFixture());
  }

  FaultyFileServices faulty(drive_.fs(), c.fault);
  try {
    Write(faulty, f);
    ADD_FAILURE() << "no error raised";
  } catch (const disk::InOutError& e) {
    EXPECT_EQ(e.number(), c.number);
    EXPECT_EQ(e.text(), c.text);
  }
  // Shows that the numbered call was reached, so a case cannot pass on some other error.
  EXPECT_TRUE(faulty.fault_fired());
  EXPECT_TRUE(faulty.open_handles().empty());
  EXPECT_EQ(faulty.foreign_closes(), 0);
  if (c.fault.op == FaultOp::kWrite) {
    // A fault in the third write leaves two complete ones; a higher count means later cells were
    // written.
    EXPECT_EQ(faulty.full_writes(), c.fault.nth - 1) << "writing went on after the failure";
  }
  // Without an earlier record both branches are empty, so the check also holds for kNoFolder.
  EXPECT_EQ(RecordOn(drive_.root()), c.earlier_kept ? earlier : std::nullopt);
  EXPECT_EQ(disk::LoginRecordExists(drive_.fs()), c.earlier_kept && earlier);
  EXPECT_FALSE(HostEntryExists(drive_.root() / "Source/~TEST20.TMP"));

  Write(drive_.fs(), f);
  // An absent record turns into empty text and fails as a plain difference.
  EXPECT_EQ(ToHex(RecordOn(drive_.root()).value_or("")), ToHex(Bytes(f)));
}

INSTANTIATE_TEST_SUITE_P(EveryStep, RecordFaultTest, testing::ValuesIn(RecordFaultCases()),
                         [](const auto& info) { return info.param.label; });

// The program killed just before any one call of a write: the disk holds the earlier
// record, no record (once the earlier one made way) or the whole new record, and the next run (new
// file services, as a new process has) writes the record and leaves no temporary behind.
struct Killed {};

TEST(KilledWhileWritingTest, LeavesTheEarlierStateOrTheWholeRecord) {
  const RecordFixture f = disk_test::InnerBlankFixture();
  for (const bool with_earlier : {false, true}) {
    const std::optional<std::string> earlier =
        with_earlier ? std::optional(Bytes(disk_test::EmptyNameFixture())) : std::nullopt;
    int calls = 0;
    {
      // A trial run on its own drive counts the calls, so the loop below covers them all even if
      // the writer gains a step.
      TestDrive dry(DriveKind::kExt4Folder);
      if (with_earlier) Write(dry.fs(), disk_test::EmptyNameFixture());
      FaultyFileServices counted(dry.fs());
      Write(counted, f);
      calls = counted.calls(FaultOp::kAny);
    }
    for (int n = 1; n <= calls; ++n) {
      SCOPED_TRACE(std::string(with_earlier ? "earlier record, " : "no record, ") +
                   "killed before call " + std::to_string(n));
      TestDrive drive(DriveKind::kExt4Folder);
      if (with_earlier) Write(drive.fs(), disk_test::EmptyNameFixture());
      // No fault is set; the interruption throws in place of call n, which is not carried out.
      FaultyFileServices killed(
          drive.fs(), {},
          Interruption{FaultOp::kAny, n, Interruption::When::kBefore, [] { throw Killed{}; }});
      // Killed has no base class, so a handler for the program's own error types does not catch
      // it.
      EXPECT_THROW(Write(killed, f), Killed);

      const auto next_run = test_support::FileServicesOn(drive.root());
      const std::optional<std::string> left = RecordOn(drive.root());
      // Without an earlier record the first two alternatives are the same.
      EXPECT_TRUE(left == earlier || !left || left == Bytes(f));
      // Whatever is left must count as a login, so a partial record under the final name fails
      // here.
      EXPECT_EQ(disk::LoginRecordExists(*next_run), left.has_value());
      Write(*next_run, f);
      EXPECT_EQ(RecordOn(drive.root()), Bytes(f));
      EXPECT_EQ(HostNames(drive.root() / "Source"), std::set<std::string>{"test20.nam"});
    }
  }
}

}  // namespace
