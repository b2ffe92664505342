// Runs the built exam-disk as a process on real drive folders and mounts.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "disk/exam_disk.h"
#include "disk/login_record.h"
#include "disk/record_layout.h"
#include "exam_disk_process.h"
#include "test_support/drives.h"

namespace {

namespace fs = std::filesystem;
using disk::LoginRecordBytes;
using test_support::ReadHostFile;
using test_support::TempDir;
using test_support::WriteHostFile;

using tool_test::Outcome;

// Runs exam-disk in English with drive A: at `drive` (unset when empty); stdout goes to
// `stdout_to` when given.
Outcome RunTool(const std::vector<std::string>& args, const fs::path& drive,
                const std::string& stdout_to = "") {
  tool_test::RunOptions options;
  options.drive = drive;
  options.stdout_to = stdout_to;
  return tool_test::RunExamDisk(args, options);
}

// Two characters of two bytes each. A record stores bytes, not characters, so this name takes four
// cells, 16 bytes.
const std::string kZhangSan = "\xD5\xC5\xC8\xFD";  // 张三 in code page 936

// --- status ------------------------------------------------------------------------

TEST(ExamDiskStatus, EmptyDrive) {
  // An existing but empty folder counts as a disk. Having no tag and no record is an ordinary
  // state, so the exit status is 0 and stderr stays empty.
  TempDir drive("drive");
  const Outcome o = RunTool({"status"}, drive.path());
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "drive A: " + drive.path().string() +
                       "\ndisk: present\nrun tag: none\nlogin record: none\n");
  EXPECT_EQ(o.err, "");
}

TEST(ExamDiskStatus, MissingDriveIsAProblem) {
  TempDir parent("parent");
  // The parent exists and the folder below it does not, which is what makes the drive read as
  // having no disk.
  const fs::path missing = parent.path() / "no-disk";
  const Outcome o = RunTool({"status"}, missing);
  EXPECT_EQ(o.status, 1);
  // The report stops after the disk line: without a disk there is nothing to say about tag or
  // record. The problem itself goes to stderr, with the host path.
  EXPECT_EQ(o.out, "drive A: " + missing.string() + "\ndisk: none\n");
  EXPECT_EQ(o.err, "exam-disk: no disk in drive A: (" + missing.string() + ")\n");
}

TEST(ExamDiskStatus, TagAndRecordAsTheProgramLeavesThem) {
  TempDir drive("drive");
  auto services = test_support::FileServicesOn(drive.path());
  ASSERT_EQ(disk::PlaceRunTag(*services), disk::TagPlacement::kPlaced);
  // The name has 5 bytes and the code 4, both with a space inside. The size is (4 + 40) + (4 + 20)
  // + (4 + 16) = 88 bytes, as the status line below expects, and the spaces have to come through
  // to the output unchanged.
  disk::WriteLoginRecord(*services, "0123456789", "\xD5\xC5 \xC8\xFD", "VB 1");
  const Outcome o = RunTool({"status"}, drive.path());
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "drive A: " + drive.path().string() +
                       "\ndisk: present\n"
                       "run tag: A:\\RUN.TAG (read-only hidden system, 13 bytes)\n"
                       "login record: A:\\Source\\test20.nam (88 bytes)\n"
                       "  ticket number: 0123456789\n"
                       "  name: 张 三\n"
                       "  paper code: VB 1\n");
  EXPECT_EQ(o.err, "");
}

TEST(ExamDiskStatus, FindsTheRecordIgnoringCaseAndEscapesItsFields) {
  TempDir drive("drive");
  fs::create_directory(drive.path() / "SOURCE");
  // Folder and file are both in capitals, and the name holds a real tab and a real newline.
  // Printed raw, the newline would split the field over two lines of the report.
  WriteHostFile(drive.path() / "SOURCE" / "TEST20.NAM",
                LoginRecordBytes("0123456789", "a\tb\n", "VC1"));
  const Outcome o = RunTool({"status"}, drive.path());
  EXPECT_EQ(o.status, 0) << o.err;
  // Reads as backslash-t and backslash-n in the output, followed by the one real newline that ends
  // the line.
  EXPECT_NE(o.out.find("  name: a\\tb\\n\n"), std::string::npos) << o.out;
}

TEST(ExamDiskStatus, InvalidRecordGivesFileAndOffset) {
  TempDir drive("drive");
  fs::create_directory(drive.path() / "Source");
  const fs::path record = drive.path() / "Source" / "test20.nam";
  // The valid part is 4 + 40 + 4 + 16 + 4 + 12 = 80 bytes, so the two bytes added start at offset
  // 80.
  WriteHostFile(record, LoginRecordBytes("0123456789", kZhangSan, "VB1") + "xy");
  const Outcome o = RunTool({"status"}, drive.path());
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.out.find("login record: A:\\Source\\test20.nam is an interrupted login, not a "
                       "record (offset 80: "),
            std::string::npos)
      << o.out;
  EXPECT_TRUE(o.err.starts_with("exam-disk: " + record.string() + ": offset 80: ")) << o.err;
}

TEST(ExamDiskStatus, RecordThatIsALinkIsNotRead) {
  TempDir drive("drive");
  TempDir outside("outside");
  WriteHostFile(outside.path() / "r", LoginRecordBytes("0123456789", "x", "VB1"));
  fs::create_directory(drive.path() / "Source");
  // The link leads to a valid record, so the refusal can come only from its being a link, not from
  // what it holds.
  fs::create_symlink(outside.path() / "r", drive.path() / "Source" / "test20.nam");
  const Outcome o = RunTool({"status"}, drive.path());
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.out.find("cannot be read: a symbolic link"), std::string::npos) << o.out;
  // The field lines start with "ticket number"; their absence shows that nothing from the linked
  // record was printed.
  EXPECT_EQ(o.out.find("ticket"), std::string::npos) << o.out;
}

// --- read --------------------------------------------------------------------------

TEST(ExamDiskRead, GoodFilesAsTsvAndJson) {
  TempDir dir("read");
  const fs::path a = dir.path() / "a.nam";
  const fs::path b = dir.path() / "b.nam";
  WriteHostFile(a, LoginRecordBytes("0123456789", kZhangSan, "VB1"));
  WriteHostFile(b, LoginRecordBytes("9876543210", "", "JAVA"));
  // The drive is left unset: read works on the files named and needs no disk.
  Outcome o = RunTool({"read", a.string(), b.string()}, "");
  EXPECT_EQ(o.status, 0) << o.err;
  // An empty name is still a column, so the second line has two tabs in a row and the paper code
  // stays in fourth place.
  EXPECT_EQ(o.out,
            a.string() + "\t0123456789\t张三\tVB1\n" + b.string() + "\t9876543210\t\tJAVA\n");
  EXPECT_EQ(o.err, "");
  o = RunTool({"read", "--json", a.string()}, "");
  EXPECT_EQ(o.status, 0) << o.err;
  // The same fields as in the TSV line, under their names, in an object on a line of its own. The
  // name is written as UTF-8, not as escapes.
  EXPECT_EQ(o.out, "{\"file\":\"" + a.string() +
                       "\",\"ticket\":\"0123456789\",\"name\":\"张三\",\"paper_code\":\"VB1\"}\n");
}

TEST(ExamDiskRead, JsonAndTsvEscaping) {
  TempDir dir("read");
  // The file name itself contains a quote, a tab, a newline and a backslash, because the path is a
  // column of the output and needs escaping as much as the decoded fields do.
  const fs::path odd = dir.path() / "q\"t\tn\nb\\.nam";
  WriteHostFile(odd, LoginRecordBytes("0123456789", "a\"\\\t\x01", "VB\r1"));
  Outcome o = RunTool({"read", "--json", odd.string()}, "");
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "{\"file\":\"" + dir.path().string() +
                       "/q\\\"t\\tn\\nb\\\\.nam\",\"ticket\":\"0123456789\","
                       "\"name\":\"a\\\"\\\\\\t\\u0001\",\"paper_code\":\"VB\\r1\"}\n");
  o = RunTool({"read", odd.string()}, "");
  // In TSV the quote stays as it is, since it delimits nothing there. The backslash is doubled,
  // which keeps a real tab (\t) apart from a backslash followed by a t (\\t). Byte 1 is written
  // \x01 here, unlike in JSON.
  EXPECT_EQ(o.out,
            dir.path().string() + "/q\"t\\tn\\nb\\\\.nam\t0123456789\ta\"\\\\\\t\\x01\tVB\\r1\n");
}

// Each malformed kind is reported with its file and offset, the good file beside it is
// still decoded, and the run ends with 1.
struct MalformedCase {
  const char* label;
  // The whole content of the file, exactly as it is written to the disk.
  std::string bytes;
  std::string message;  // after "exam-disk: FILE: "
};

// Prints the label alone. One case holds more than a MiB of bytes, which should not end up in a
// failure message.
void PrintTo(const MalformedCase& k, std::ostream* os) { *os << k.label; }

std::string Good() { return LoginRecordBytes("0123456789", kZhangSan, "VB1"); }

// Overwrites one cell and leaves the length of the record unchanged, provided `cell` is 4 bytes
// long. Callers build the cell with an explicit length, because a literal with a zero byte in it
// would otherwise end there. An offset beyond the end makes replace() throw.
std::string WithCell(std::string bytes, std::size_t offset, std::string_view cell) {
  bytes.replace(offset, 4, cell);
  return bytes;
}

class ExamDiskReadMalformed : public testing::TestWithParam<MalformedCase> {};

// The bad file is named first on the command line, so the good one's line on stdout shows that the
// run went on past the error.
TEST_P(ExamDiskReadMalformed, NamesFileAndOffsetAndGoesOn) {
  const MalformedCase& k = GetParam();
  TempDir dir("read");
  const fs::path bad = dir.path() / "bad.nam";
  const fs::path good = dir.path() / "good.nam";
  WriteHostFile(bad, k.bytes);
  WriteHostFile(good, Good());
  const Outcome o = RunTool({"read", bad.string(), good.string()}, "");
  EXPECT_EQ(o.status, 1);
  EXPECT_TRUE(o.err.starts_with("exam-disk: " + bad.string() + ": " + k.message)) << o.err;
  // One newline means one message: the bad file is reported once and the good one not at all.
  EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
  EXPECT_EQ(o.out, good.string() + "\t0123456789\t张三\tVB1\n");
}

// 78 bytes end 2 bytes into the cell at 76. With 72, the code length at 64 says 3 and one cell
// follows. The oversize length is 0x7FFFFFFF, in the name's length cell. The cell at 8 is the
// second ticket digit, with a non-zero upper half. The trailing case adds a whole cell, so the
// size is still a multiple of 4. In the invalid name the third byte is at 48 + 2 * 4 = 56. The
// last case is refused for its size, so its message has no offset.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ExamDiskReadMalformed,
    testing::Values(
        // Good() is 80 bytes: ticket 4..44, name length 44, name 48..64, code length 64.
        MalformedCase{"truncated", Good().substr(0, 78), "offset 76: "},
        MalformedCase{"truncated_at_cell", Good().substr(0, 72), "offset 64: "},
        MalformedCase{"oversize_length", WithCell(Good(), 44, std::string("\xFF\xFF\xFF\x7F", 4)),
                      "offset 44: "},
        MalformedCase{"upper_half", WithCell(Good(), 8, std::string("\x0D\x5A\x01\x00", 4)),
                      "offset 8: "},
        MalformedCase{"trailing", Good() + std::string(4, '\0'), "offset 80: "},
        MalformedCase{"invalid_cp936", LoginRecordBytes("0123456789", "\xD5\xC5\xFF\xFF", "VB1"),
                      "offset 56: "},
        MalformedCase{"empty", "", "offset 0: "},
        MalformedCase{"over_one_mib", std::string(1024 * 1024 + 4, '\0'), "larger than"}));

TEST(ExamDiskRead, FilesThatCannotBeReadAreNamed) {
  TempDir dir("read");
  const fs::path missing = dir.path() / "missing.nam";
  // Three kinds of failure in one run: a path that does not exist, a folder with nothing in it
  // (missing.nam was not made) and a device. One message for each is expected, in the order of the
  // arguments.
  const Outcome o = RunTool({"read", missing.string(), dir.path().string(), "/dev/null"}, "");
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, "exam-disk: " + missing.string() + ": not found\n" + "exam-disk: " +
                       dir.path().string() + ": a folder without login records (*.nam)\n" +
                       "exam-disk: /dev/null: a device, not read\n");
  EXPECT_EQ(o.out, "");
}

// A folder is a collection: its records in name order, other files and hidden ones left out.
TEST(ExamDiskRead, AFolderIsReadAsACollection) {
  TempDir dir("read");
  // Written before a.nam, so the order expected below is not the order of creation. The capitals
  // in the extension show that *.nam is matched without regard to case.
  WriteHostFile(dir.path() / "b.NAM", LoginRecordBytes("0000000002", "LI", "VB1"));
  WriteHostFile(dir.path() / "a.nam", Good());
  // Empty, so if it were read it would be reported as malformed at offset 0 and the exit status
  // would be 1.
  WriteHostFile(dir.path() / ".a.nam.1234abcd.tmp", "");
  WriteHostFile(dir.path() / "marks.xlsx", "PK");
  // A folder whose name fits the pattern; it is passed over without an error.
  fs::create_directory(dir.path() / "sub.nam");
  const Outcome o = RunTool({"read", dir.path().string()}, "");
  EXPECT_EQ(o.status, 0) << o.err;
  const std::string d = dir.path().string();
  EXPECT_EQ(o.out, d + "/a.nam\t0123456789\t张三\tVB1\n" + d + "/b.NAM\t0000000002\tLI\tVB1\n");
}

TEST(ExamDiskRead, DoubleDashEndsOptions) {
  TempDir dir("read");
  WriteHostFile(dir.path() / "--json", Good());
  Outcome o = RunTool({"read", "--", (dir.path() / "--json").string()}, "");
  // Status 0 also shows that "--" itself was not taken for a file to read, and the line below is
  // TSV, not JSON.
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_TRUE(o.out.ends_with("\t0123456789\t张三\tVB1\n")) << o.out;
}

// --- usage -------------------------------------------------------------------------

struct UsageCase {
  std::vector<std::string> args;
  std::string error;  // first line on stderr
};

void PrintTo(const UsageCase& k, std::ostream* os) { *os << testing::PrintToString(k.args); }

class ExamDiskBadUsage : public testing::TestWithParam<UsageCase> {};

// Usage errors have a status of their own, 2, apart from the 1 for problems with disks and files.
// The drive exists in these runs, so a missing disk cannot be what stops them.
TEST_P(ExamDiskBadUsage, ExitsWithTwo) {
  TempDir drive("drive");
  const Outcome o = RunTool(GetParam().args, drive.path());
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err, "exam-disk: " + GetParam().error + "\nTry 'exam-disk --help'.\n");
}

// An option that takes a value is refused both when it is the last argument and, for --xlsx, when
// the value is an empty string. The account number tried, 99999999999999999999, is also larger
// than a 64-bit integer can hold (about 1.8 * 10^19), so it must be refused and not wrapped round
// to some valid id.
INSTANTIATE_TEST_SUITE_P(
    Args, ExamDiskBadUsage,
    testing::Values(
        UsageCase{{}, "no command given"}, UsageCase{{"format"}, "unknown command 'format'"},
        UsageCase{{"--verbose"}, "unknown option '--verbose'"},
        UsageCase{{"read"}, "read: no FILE given"},
        UsageCase{{"read", "--json"}, "read: no FILE given"},
        UsageCase{{"read", "-x", "f"}, "read: unknown option '-x'"},
        UsageCase{{"read", "f", "--xlsx"}, "read: --xlsx needs a file name"},
        UsageCase{{"read", "--xlsx", "", "f"}, "read: --xlsx needs a file name"},
        UsageCase{{"read", "--xlsx", "o.xlsx", "--roster"}, "read: --roster needs a file name"},
        UsageCase{{"read", "--roster", "r.csv", "f"}, "read: --roster needs --xlsx"},
        UsageCase{{"read", "--json", "--xlsx", "o.xlsx", "f"},
                  "read: --json and --xlsx do not go together"},
        UsageCase{{"status", "A:"}, "status: unexpected argument 'A:'"},
        UsageCase{{"clear-tag", "--force"}, "clear-tag: unknown option '--force'"},
        UsageCase{{"check", "/dev/sdb"}, "check: unexpected argument '/dev/sdb'"},
        UsageCase{{"check", "--candidate"}, "check: --candidate needs a USER"},
        UsageCase{{"check", "--candidate", "no-such-account"},
                  "check: no account 'no-such-account'"},
        // A number beyond any user id is no account either.
        UsageCase{{"check", "--candidate=99999999999999999999"},
                  "check: no account '99999999999999999999'"},
        UsageCase{{"prepare"}, "prepare: give one DEVICE"},
        UsageCase{{"prepare", "/dev/sdb", "/dev/sdc"}, "prepare: give one DEVICE"},
        UsageCase{{"prepare", "--force", "/dev/sdb"}, "prepare: unknown option '--force'"},
        // A box of sticks is what is plugged in, never a disk named.
        UsageCase{{"check", "--each", "--candidate", "root"},
                  "check: --each checks sticks, not a candidate's disk: leave out --candidate"},
        UsageCase{{"prepare", "--each", "--yes", "/dev/sdb"},
                  "prepare: --each takes the sticks plugged in while it runs: give no DEVICE"},
        UsageCase{{"prepare", "--collected-in", "c", "--discard-record", "/dev/sdb"},
                  "prepare: --collected-in and --discard-record do not go together"},
        UsageCase{{"prepare", "/dev/sdb", "--collected-in"},
                  "prepare: --collected-in needs a FOLDER"},
        UsageCase{{"collect"}, "collect: give one FOLDER"},
        UsageCase{{"collect", "a", "b"}, "collect: give one FOLDER"},
        UsageCase{{"collect", "--roster"}, "collect: --roster needs a file name"}));

TEST(ExamDiskUsage, HelpAndVersionOnStdout) {
  // The first element spells out its type so that the compiler can work out the type of the list;
  // the others are then converted from plain braces. Help is expected with and without a command
  // in front, with no drive set.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--help"}, {"-h"}, {"read", "--help"}, {"status", "-h"}}) {
    const Outcome o = RunTool(args, "");
    EXPECT_EQ(o.status, 0);
    EXPECT_TRUE(o.out.starts_with("Usage: exam-disk status\n")) << o.out;
    EXPECT_NE(o.out.find("Exit status:"), std::string::npos);
    EXPECT_EQ(o.err, "");
  }
  const Outcome v = RunTool({"--version"}, "");
  EXPECT_EQ(v.status, 0);
  // Checks the program name and the space after it, so a new version number does not break the
  // test.
  EXPECT_TRUE(v.out.starts_with("exam-disk ")) << v.out;
}

TEST(ExamDiskUsage, OutputThatCannotBeWrittenIsAFailure) {
  // Writes to /dev/full fail with "no space left on device". Output is commonly buffered, so the
  // failure may show up only when the text is flushed; the tool has to check for it before it ends
  // with 0.
  const Outcome o = RunTool({"--help"}, "", "/dev/full");
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, "exam-disk: write error on standard output\n");
}

// --- clear-tag ---------------------------------------------------------------------

TEST(ExamDiskClearTag, RemovesAReadOnlyHiddenSystemTag) {
  TempDir drive("drive");
  auto services = test_support::FileServicesOn(drive.path());
  ASSERT_EQ(disk::PlaceRunTag(*services), disk::TagPlacement::kPlaced);
  // Makes sure there is a tag to begin with, so that its absence later is the work of clear-tag.
  ASSERT_TRUE(disk::RunTagExists(*services));
  Outcome o = RunTool({"clear-tag"}, drive.path());
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "removed A:\\RUN.TAG (read-only hidden system, 13 bytes)\n");
  EXPECT_EQ(o.err, "");
  EXPECT_FALSE(fs::exists(drive.path() / "RUN.TAG"));
  // A second run finds nothing to remove, and that is a success: clear-tag can be repeated without
  // harm.
  o = RunTool({"clear-tag"}, drive.path());
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out, "no run tag on the disk\n");
}

TEST(ExamDiskClearTag, NoDiskIsAProblem) {
  TempDir parent("parent");
  // A folder that was not made, so there is no disk. Unlike a disk without a tag, this ends with
  // 1.
  const Outcome o = RunTool({"clear-tag"}, parent.path() / "none");
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err, "exam-disk: no disk in drive A: (" + (parent.path() / "none").string() + ")\n");
}

TEST(ExamDiskClearTag, TagOnAWriteProtectedDiskStays) {
  // A real mount, because the write protection tested is that of the file system. Permission bits
  // alone would not hold back root.
  auto mount = test_support::ScratchMount::Tmpfs(64 * 1024);
  auto services = test_support::FileServicesOn(mount->path());
  ASSERT_EQ(disk::PlaceRunTag(*services), disk::TagPlacement::kPlaced);
  // Comes after the tag is placed; on a read-only mount it could not be written any more.
  mount->RemountReadOnly();
  const Outcome o = RunTool({"clear-tag"}, mount->path());
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, "");
  // The message has the host path, the tag's attributes and size, and the reason, while stdout
  // stays empty because nothing was removed.
  EXPECT_EQ(o.err, "exam-disk: " + (mount->path() / "RUN.TAG").string() +
                       ": run tag could not be removed (read-only hidden system, 13 bytes): "
                       "the disk is write-protected or mounted read-only\n");
  // The content is compared too, so a tag that was emptied or cut short but still exists would
  // fail the test.
  EXPECT_EQ(ReadHostFile(mount->path() / "RUN.TAG"), std::string(disk::kRunTagText));
}

}  // namespace

// A disk mounted for the candidate only (uid=, mode 0700), looked at by another user: the
// disk is there, and status and clear-tag say so and why, instead of "no disk".
TEST(ExamDiskOtherUser, ADiskMountedForTheCandidateOnlyIsThereButCannotBeRead) {
  constexpr unsigned kCandidate = 4242;
  constexpr unsigned kStaff = 4343;
  // The mount's top folder belongs to the candidate's user and group, and mode 0700 shuts out
  // other users except root.
  auto mount = test_support::ScratchMount::Tmpfs(
      1 << 20,
      "uid=" + std::to_string(kCandidate) + ",gid=" + std::to_string(kCandidate) + ",mode=0700");
  // This process places the tag itself, although it is not the candidate; getting past mode 0700
  // takes root's rights, as the mount does.
  ASSERT_EQ(disk::PlaceRunTag(*test_support::FileServicesOn(mount->path())),
            disk::TagPlacement::kPlaced);
  const std::string drive = mount->path().string();
  // Kept in one string because status and clear-tag have to give the same explanation, word for
  // word.
  const std::string why = "exam-disk: a disk is in drive A: (" + drive +
                          "), but this user may not read it: it is mounted for another user; "
                          "run exam-disk as that user or as root\n";

  tool_test::RunOptions as_staff;
  as_staff.drive = mount->path();
  as_staff.as_user = kStaff;
  // A copy of the staff options, so the two runs differ in the user and in nothing else.
  tool_test::RunOptions as_candidate = as_staff;
  as_candidate.as_user = kCandidate;
  const Outcome status = tool_test::RunExamDisk({"status"}, as_staff);
  EXPECT_EQ(status.status, 1);
  // The report says the disk is present and stops there: without access there is no telling
  // whether a tag or a record exists, so "none" must not be printed for either.
  EXPECT_EQ(status.out, "drive A: " + drive + "\ndisk: present, cannot be read: access denied\n");
  EXPECT_EQ(status.err, why);

  const Outcome clear = tool_test::RunExamDisk({"clear-tag"}, as_staff);
  EXPECT_EQ(clear.status, 1);
  EXPECT_EQ(clear.out, "");
  EXPECT_EQ(clear.err, why);
  // Looked up by the test process, not by the staff user, so it sees the tag despite the mode.
  EXPECT_TRUE(fs::exists(mount->path() / "RUN.TAG"));

  // The candidate the disk is mounted for reads it.
  const Outcome own = tool_test::RunExamDisk({"status"}, as_candidate);
  EXPECT_EQ(own.status, 0) << own.err;
  EXPECT_NE(own.out.find("disk: present\nrun tag: A:\\RUN.TAG"), std::string::npos) << own.out;
}
