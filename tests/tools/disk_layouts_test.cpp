// exam-disk and exam-login on one disk layout at a time: whether there is a login record
// or a run tag, exam-disk says what exam-login finds (both through the same file
// services), and nothing either does reaches outside the drive.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "disk/exam_disk.h"
#include "disk/record_layout.h"
#include "exam_disk/commands/cli.h"
#include "test_support/drives.h"

namespace {

namespace fs = std::filesystem;
using test_support::HostFileStateOf;
using test_support::TempDir;
using test_support::WriteHostFile;

std::string RecordBytes(std::string_view ticket) {
  // A cell is 4 bytes: a length cell comes before a field and each byte of the field has a cell of
  // its own. For a ten-digit ticket that is 4 + 40 for the ticket, 4 + 8 for "LI" and 4 + 12 for
  // "VB1", 72 bytes in total, the size the expected status lines give.
  return disk::LoginRecordBytes(ticket, "LI", "VB1");
}

// What one in-process run of exam-disk gave back: its exit status and the two streams as text.
struct ToolRun {
  int status;
  std::string out;
  std::string err;
};

// Calls the tool's entry function inside the test process instead of starting a program. `env`
// lives until the function returns, so the drive setting covers the whole run, and the string
// streams stand in for stdout and stderr.
ToolRun ExamDisk(const fs::path& drive, const std::string& command) {
  test_support::ScopedEnv env("EXAM_LOGIN_DRIVE_A", drive.c_str());
  std::ostringstream out, err;
  // The list starts with the command itself; there is no program name in front of it.
  const std::vector<std::string> args = {command};
  const int status = exam_disk::RunExamDisk(args, out, err);
  return {status, out.str(), err.str()};
}

// A drive A: and, on the same file system, a folder outside it holding a valid record
// that links on the drive may lead to.
class Layout {
 public:
  // `dir_` is a member, so it is already set up when this body runs and root() and outside() can
  // use it. The two folders are siblings under one temporary folder, which is what lets a case
  // make a hard link from one to the other.
  Layout() {
    fs::create_directory(root());
    fs::create_directory(outside());
    WriteHostFile(OutsideRecord(), RecordBytes("9999999999"));
    // Mode 0440 is set after the bytes are written; a user other than root could not open the file
    // for writing once it is read-only.
    fs::permissions(OutsideRecord(), fs::perms::owner_read | fs::perms::group_read);
  }
  fs::path root() const { return dir_.path() / "drive"; }
  fs::path outside() const { return dir_.path() / "outside"; }
  fs::path OutsideRecord() const { return outside() / "test20.nam"; }

 private:
  TempDir dir_{"layout"};
};

// One way the drive can look, with the answers expected from both programs. `record` and
// `status_line` are separate because they can differ in kind: for a symbolic link exam-login finds
// a record, while status says it cannot be read.
struct RecordLayoutCase {
  const char* label;
  // Builds the case on a fresh Layout. It gets the paths from the Layout and changes the file
  // system, not the object, hence the const reference.
  std::function<void(const Layout&)> make;
  bool record;              // what exam-login finds
  const char* status_line;  // exam-disk status's line about the record
  // Exit status of exam-disk status: 0 for a record it can decode and for "none", 1 for a record
  // it refuses to read or an interrupted login.
  int status;
};
// GoogleTest finds this overload through the type's namespace and prints the label in failure
// messages; without it the parameter would be shown as raw bytes.
void PrintTo(const RecordLayoutCase& c, std::ostream* os) { *os << c.label; }

class RecordLayoutTest : public testing::TestWithParam<RecordLayoutCase> {};

// Asks the disk library first and exam-disk second about the same drive, then compares the outside
// record with its state from before both.
TEST_P(RecordLayoutTest, StatusSaysWhatTheProgramFindsAndNothingOutsideChanges) {
  const RecordLayoutCase& c = GetParam();
  Layout layout;
  c.make(layout);
  // Taken after make(), not before: the HardLink case adds a link to the outside file, which by
  // itself changes that file's link count. Taken earlier, the comparison at the end would blame
  // the programs for it.
  const auto outside_before = HostFileStateOf(layout.OutsideRecord());

  const auto files = test_support::FileServicesOn(layout.root());
  EXPECT_EQ(disk::LoginRecordExists(*files), c.record);
  const ToolRun status = ExamDisk(layout.root(), "status");
  EXPECT_EQ(status.status, c.status) << status.err;
  // The newline is part of the text searched for, so the line has to end where the expected text
  // ends and extra words after it fail the test.
  EXPECT_NE(status.out.find(std::string("login record: ") + c.status_line + "\n"),
            std::string::npos)
      << status.out;
  // Checked in both directions: "none" has to appear in the cases that expect it and has to be
  // absent in the others, even if the expected line is also there.
  EXPECT_EQ(status.out.find("login record: none") != std::string::npos,
            std::string_view(c.status_line) == "none")
      << status.out;
  EXPECT_EQ(HostFileStateOf(layout.OutsideRecord()), outside_before);
}

// Makes the missing parent folders with the spelling given, so "SOURCE/TEST20.NAM" yields a folder
// in capitals on the host. A parent that already exists is no error.
void Put(const fs::path& file, std::string_view ticket) {
  fs::create_directories(file.parent_path());
  WriteHostFile(file, RecordBytes(ticket));
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, RecordLayoutTest,
    testing::Values(
        RecordLayoutCase{"ExactName",
                         [](const Layout& l) { Put(l.root() / "Source/test20.nam", "0000000001"); },
                         true, "A:\\Source\\test20.nam (72 bytes)", 0},
        RecordLayoutCase{"AllCapitals",
                         [](const Layout& l) { Put(l.root() / "SOURCE/TEST20.NAM", "0000000001"); },
                         true, "A:\\Source\\test20.nam (72 bytes)", 0},
        RecordLayoutCase{"MixedCase",
                         [](const Layout& l) { Put(l.root() / "source/Test20.Nam", "0000000001"); },
                         true, "A:\\Source\\test20.nam (72 bytes)", 0},
        // No exact name: the first variant in byte order ("TEST20.nam" < "test20.NAM").
        RecordLayoutCase{"TwoCaseVariants",
                         [](const Layout& l) {
                           // 'T' is 0x54 and 't' is 0x74, so TEST20.nam sorts first. The other
                           // variant holds 12 bytes that are no record; the expected "72 bytes"
                           // therefore shows which of the two was opened. Put comes first because
                           // it makes the folder.
                           Put(l.root() / "Source/TEST20.nam", "0000000001");
                           WriteHostFile(l.root() / "Source/test20.NAM", "not a record");
                         },
                         true, "A:\\Source\\test20.nam (72 bytes)", 0},
        RecordLayoutCase{"SymbolicLink",
                         [](const Layout& l) {
                           fs::create_directory(l.root() / "Source");
                           // The target is a complete, valid record. If status followed the link
                           // it would report 72 bytes and exit with 0 instead of the refusal
                           // expected here.
                           fs::create_symlink(l.OutsideRecord(), l.root() / "Source/test20.nam");
                         },
                         true, "A:\\Source\\test20.nam cannot be read: a symbolic link, not read",
                         1},
        RecordLayoutCase{"HardLink",
                         [](const Layout& l) {
                           fs::create_directory(l.root() / "Source");
                           // A hard link is a regular file in its own right, so its type gives
                           // nothing away; the link count of 2 does.
                           fs::create_hard_link(l.OutsideRecord(), l.root() / "Source/test20.nam");
                         },
                         true,
                         "A:\\Source\\test20.nam cannot be read: a file with more than one link, "
                         "not read",
                         1},
        RecordLayoutCase{"Fifo",
                         [](const Layout& l) {
                           fs::create_directory(l.root() / "Source");
                           // A plain open of a FIFO for reading waits until a writer appears, and
                           // there is none here. The type has to be recognised before such an
                           // open, or the test would hang.
                           ASSERT_EQ(mkfifo((l.root() / "Source/test20.nam").c_str(), 0644), 0);
                         },
                         true, "A:\\Source\\test20.nam cannot be read: a FIFO, not read", 1},
        RecordLayoutCase{
            "Folder",
            [](const Layout& l) { fs::create_directories(l.root() / "Source/test20.nam"); }, false,
            "none", 0},
        RecordLayoutCase{
            "FolderIsASymbolicLink",
            [](const Layout& l) { fs::create_directory_symlink(l.outside(), l.root() / "Source"); },
            false, "none", 0},
        // What a login cut short leaves: no login for exam-login, named as such by status.
        RecordLayoutCase{"Empty",
                         [](const Layout& l) {
                           fs::create_directory(l.root() / "Source");
                           // With no bytes at all even the first length cell is missing, hence
                           // offset 0. The file has the record's name, yet exam-login is expected
                           // to find no record.
                           WriteHostFile(l.root() / "Source/test20.nam", "");
                         },
                         false,
                         "A:\\Source\\test20.nam is an interrupted login, not a record (offset 0: "
                         "file ends before the length cell of the ticket number); the next login "
                         "replaces it",
                         1},
        RecordLayoutCase{"CutShort",
                         [](const Layout& l) {
                           fs::create_directory(l.root() / "Source");
                           // 20 of the 72 bytes are kept: the 4-byte length cell, which says 10,
                           // and 16 bytes after it, which are 4 cells. The error is placed at the
                           // length cell, offset 0, not at the end of the file.
                           WriteHostFile(l.root() / "Source/test20.nam",
                                         RecordBytes("0000000001").substr(0, 20));
                         },
                         false,
                         "A:\\Source\\test20.nam is an interrupted login, not a record (offset 0: "
                         "length cell of the ticket number says 10 bytes but only 4 cells "
                         "follow); the next login replaces it",
                         1},
        RecordLayoutCase{"TrailingBytes",
                         [](const Layout& l) {
                           Put(l.root() / "Source/test20.nam", "0000000001");
                           // 72 + 2 = 74 bytes. The last multiple of 4 below that is 72, the
                           // offset in the message. Put has already made the folder, and this
                           // longer content replaces what it wrote.
                           std::string bytes = RecordBytes("0000000001") + "xy";
                           WriteHostFile(l.root() / "Source/test20.nam", bytes);
                         },
                         false,
                         "A:\\Source\\test20.nam is an interrupted login, not a record (offset 72: "
                         "file ends inside a cell: 74 bytes is not a multiple of 4); the next "
                         "login replaces it",
                         1},
        RecordLayoutCase{
            "OnlyTheTemporary",
            [](const Layout& l) { Put(l.root() / "Source/~TEST20.TMP", "0000000001"); }, false,
            "none", 0}),
    [](const auto& info) { return std::string(info.param.label); });

// The run tag: status shows it when exam-login would refuse to start, and clear-tag
// removes what exam-login's own removal removes, never reaching outside the drive.
struct TagLayoutCase {
  const char* label;
  std::function<void(const Layout&)> make;
  bool tag;        // exam-login finds a tag (and refuses to start)
  // Has meaning only where `tag` is true. A folder named RUN.TAG is no tag, so that case has false
  // for both.
  bool removable;  // clear-tag, like exam-login's removal, takes it away
};
void PrintTo(const TagLayoutCase& c, std::ostream* os) { *os << c.label; }

class TagLayoutTest : public testing::TestWithParam<TagLayoutCase> {};

// Checks the tag before clearing, clears, and checks again. The outside record is compared last,
// so a removal that went through a link to its target would show up.
TEST_P(TagLayoutTest, StatusAndClearTagAgreeWithTheProgram) {
  const TagLayoutCase& c = GetParam();
  Layout layout;
  c.make(layout);
  const auto outside_before = HostFileStateOf(layout.OutsideRecord());

  const auto files = test_support::FileServicesOn(layout.root());
  EXPECT_EQ(disk::RunTagExists(*files), c.tag);
  const ToolRun status = ExamDisk(layout.root(), "status");
  EXPECT_EQ(status.out.find("run tag: none") == std::string::npos, c.tag) << status.out;

  const ToolRun clear = ExamDisk(layout.root(), "clear-tag");
  // The tag stays only where there is one and it cannot be removed. HardLink gives true && !false
  // = true: exit status 1 and the tag still found. Folder gives false: nothing to clear, so exit
  // status 0.
  const bool left = c.tag && !c.removable;
  EXPECT_EQ(clear.status, left ? 1 : 0) << clear.err;
  // `files` was made before clear-tag ran with services of its own, so this answer has to come
  // from the drive as it is now.
  EXPECT_EQ(disk::RunTagExists(*files), left);
  EXPECT_EQ(HostFileStateOf(layout.OutsideRecord()), outside_before);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, TagLayoutTest,
    testing::Values(
        TagLayoutCase{"AsPlaced",
                      [](const Layout& l) {
                        // Placed by the disk library's own function, so the tag has whatever
                        // attributes that function sets, unlike the other cases, which make the
                        // entry directly on the host.
                        ASSERT_EQ(disk::PlaceRunTag(*test_support::FileServicesOn(l.root())),
                                  disk::TagPlacement::kPlaced);
                      },
                      true, true},
        TagLayoutCase{"OtherCase",
                      [](const Layout& l) { WriteHostFile(l.root() / "run.tag", "x"); }, true,
                      true},
        TagLayoutCase{
            "SymbolicLink",
            [](const Layout& l) { fs::create_symlink(l.OutsideRecord(), l.root() / "RUN.TAG"); },
            true, true},
        TagLayoutCase{
            "HardLink",
            [](const Layout& l) { fs::create_hard_link(l.OutsideRecord(), l.root() / "RUN.TAG"); },
            true, false},
        TagLayoutCase{
            "Fifo",
            [](const Layout& l) { ASSERT_EQ(mkfifo((l.root() / "RUN.TAG").c_str(), 0644), 0); },
            true, true},
        TagLayoutCase{"Folder", [](const Layout& l) { fs::create_directory(l.root() / "RUN.TAG"); },
                      false, false}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
