// exam-disk in the staff's language: the built program under a Chinese and the C locale,
// with the build's own catalogue.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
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
using test_support::TempDir;
using test_support::WriteHostFile;
using tool_test::Outcome;

// Runs exam-disk as a child process and compares its exit status and printed text with literals
// kept here. Fixed tests cover the help, a failed write and the output of read; two tables of
// parameters cover the choice of language and the wording of single commands. For the wording
// table a function first fills a fresh folder that plays drive A:, then the command runs through
// RunIn and {drive} in the expected text becomes that folder's path. Each test uses the
// ExamDiskLanguage fixture or one derived from it, so the locales are checked before the test's
// own steps.
const std::vector<std::string> kChinese = {"LANG=zh_CN.UTF-8", "LANGUAGE="};
// No LANGUAGE entry is needed here, as the caller's own value is removed before these variables
// are set.
const std::vector<std::string> kEnglish = {"LANG=C"};

// The derived fixtures inherit this SetUp, so both locales are required even by cases that run
// only in C. Without the check, a missing Chinese locale would show up as a puzzling difference in
// wording.
class ExamDiskLanguage : public testing::Test {
 protected:
  void SetUp() override {
    tool_test::RequireLocale("zh_CN.UTF-8");
    // Needed by the gbk_locale_still_utf8 case, which expects Chinese text from a locale whose own
    // encoding is not UTF-8.
    tool_test::RequireLocale("zh_CN.GBK");
  }
};

// The given locale list replaces the default LANG=C of RunOptions, so an empty list runs the
// program with no locale variable at all. Leaving out drive keeps EXAM_LOGIN_DRIVE_A unset, which
// suits commands that do not touch the disk.
Outcome RunIn(const std::vector<std::string>& locale, const std::vector<std::string>& args,
              const fs::path& drive = {}) {
  tool_test::RunOptions options;
  options.drive = drive;
  options.locale = locale;
  return tool_test::RunExamDisk(args, options);
}

// Splits at newlines and drops them. A final newline adds no empty last element, but blank lines
// inside the text are kept: "a\n\nb\n" gives "a", "" and "b". The line counts in the read test
// rely on this.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Works on its own copy of text and returns it. The pattern in from must not be empty: an empty
// pattern matches at every position, the end included, so the loop would not finish.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    // The next search starts behind the inserted text, so a replacement that itself contains the
    // pattern is not replaced again.
    text.replace(at, from.size(), to);
  }
  return text;
}

TEST_F(ExamDiskLanguage, HelpInEachLanguage) {
  const Outcome english = RunIn(kEnglish, {"--help"});
  const Outcome chinese = RunIn(kChinese, {"--help"});
  // ASSERT rather than EXPECT: if the help run failed, the text checks below would only add noise.
  // The captured stderr is printed as the reason.
  ASSERT_EQ(english.status, 0) << english.err;
  ASSERT_EQ(chinese.status, 0) << chinese.err;
  EXPECT_TRUE(english.out.starts_with("Usage: exam-disk status\n")) << english.out;
  EXPECT_TRUE(english.out.ends_with("  2  bad usage\n")) << english.out;
  EXPECT_TRUE(chinese.out.starts_with("用法：exam-disk status\n")) << chinese.out;
  // The newlines around the two headings make each match a whole line of its own, not a word
  // inside a sentence.
  for (const char* phrase :
       {"\n命令：\n", "考盘", "A 驱", "准考证号、姓名和试卷", "\n退出状态：\n"}) {
    EXPECT_NE(chinese.out.find(phrase), std::string::npos) << phrase << " in\n" << chinese.out;
  }
  EXPECT_TRUE(chinese.out.ends_with("  2  用法错误\n")) << chinese.out;
  // Every paragraph is translated: the two helps share only blank lines, the JSON
  // example and an option that stands alone on its line.
  const std::set<std::string> may_be_shared = {
      "",
      "              {\"file\":...,\"ticket\":...,\"name\":...,\"paper_code\":...}",
      "    --discard-record",
  };
  const std::vector<std::string> english_lines = Lines(english.out);
  // Only membership matters below, so repeated lines such as the blank ones collapse into one
  // entry.
  const std::set<std::string> english_set(english_lines.begin(), english_lines.end());
  for (const std::string& line : Lines(chinese.out)) {
    // Lines are compared whole, indentation included. A Chinese line that also occurs in the
    // English help must be on the short list above, so a paragraph left in English fails here and
    // is printed.
    if (english_set.contains(line)) {
      EXPECT_TRUE(may_be_shared.contains(line)) << line;
    }
  }
}

// Which language a locale gives: the catalogue's when LC_ALL, LC_MESSAGES, LANG (in this
// order) name Chinese and LANGUAGE does not name another language; always UTF-8.
struct ChoiceCase {
  // Becomes part of the test's name, so it must be unique within the table and hold only letters,
  // digits and underscores, as GoogleTest demands.
  const char* label;
  // The complete set of locale variables for the run; anything not listed is unset.
  std::vector<std::string> locale;
  bool chinese;
};

// GoogleTest finds this overload through the parameter's type and shows the label in its reports;
// otherwise it would dump the raw bytes of the struct.
void PrintTo(const ChoiceCase& c, std::ostream* os) { *os << c.label; }

class ExamDiskLanguageChoice : public ExamDiskLanguage,
                               public testing::WithParamInterface<ChoiceCase> {};

// An unknown command is enough to make the program speak, and it needs no drive. The exit status
// must be 2 whichever language is chosen.
TEST_P(ExamDiskLanguageChoice, BadUsageSpeaksIt) {
  const Outcome o = RunIn(GetParam().locale, {"format"});
  EXPECT_EQ(o.status, 2);
  // Compared byte for byte with UTF-8 literals, so the right words in another encoding, such as
  // GBK, would fail too.
  EXPECT_EQ(o.err, GetParam().chinese
                       ? "exam-disk: 未知命令“format”\n请用“exam-disk --help”查看用法。\n"
                       : "exam-disk: unknown command 'format'\nTry 'exam-disk --help'.\n");
}

// Each case changes one thing about the choice. In lc_all_wins LANG=C alone would give English,
// but LC_ALL turns it to Chinese; in lc_messages_wins LC_MESSAGES=C turns a Chinese LANG back to
// English. The not_installed case names Chinese in a locale the system is expected to lack, and
// English is the result.
INSTANTIATE_TEST_SUITE_P(
    Locales, ExamDiskLanguageChoice,
    testing::Values(ChoiceCase{"c", {"LANG=C"}, false}, ChoiceCase{"unset", {}, false},
                    ChoiceCase{"lang_zh", {"LANG=zh_CN.UTF-8"}, true},
                    ChoiceCase{"lc_all_wins", {"LANG=C", "LC_ALL=zh_CN.UTF-8"}, true},
                    ChoiceCase{"lc_messages_wins", {"LANG=zh_CN.UTF-8", "LC_MESSAGES=C"}, false},
                    ChoiceCase{"language_en", {"LANG=zh_CN.UTF-8", "LANGUAGE=en"}, false},
                    ChoiceCase{"gbk_locale_still_utf8", {"LANG=zh_CN.GBK"}, true},
                    ChoiceCase{"not_installed", {"LANG=zh_CN.ISO-8859-1"}, false}),
    [](const testing::TestParamInfo<ChoiceCase>& info) { return info.param.label; });

// What drive A:'s folder holds before a command runs.
using MakeDrive = void (*)(const fs::path& drive);

const std::string kZhangSan = "\xD5\xC5\xC8\xFD";  // 张三 in code page 936

// The folder itself stays, which status reports as a disk that is present with nothing on it.
void Empty(const fs::path&) {}
// Removing the folder is what makes status report no disk. fs::remove deletes a directory only
// when it is empty, so this must run before anything is put on the drive.
void NoDisk(const fs::path& drive) { fs::remove(drive); }
void RunTag(const fs::path& drive) {
  // ASSERT_EQ returns only from this function, not from the test that called it; the caller has to
  // look at HasFatalFailure.
  ASSERT_EQ(disk::PlaceRunTag(*test_support::FileServicesOn(drive)), disk::TagPlacement::kPlaced);
}
// A tag with a second name is never removed.
void LinkedRunTag(const fs::path& drive) {
  // Written as a plain host file and not through PlaceRunTag, so the expected message lists the
  // attribute archive instead of read-only hidden system.
  WriteHostFile(drive / "RUN.TAG", "x");
  // The second hard link raises the file's link count to 2, the condition that clear-tag names
  // when it refuses.
  fs::create_hard_link(drive / "RUN.TAG", drive / "TAG.BAK");
}
void Record(const fs::path& drive) {
  // The name has a space between its two characters and the paper code has one before its digit;
  // status must print both spaces. Compared with the 80-byte record below, name and paper code are
  // one byte longer each, and at 4 bytes a cell that gives the 88 bytes status shows.
  disk::WriteLoginRecord(*test_support::FileServicesOn(drive), "0123456789", "\xD5\xC5 \xC8\xFD",
                         "VB 1");
}
// 80 bytes of record, then a cell too many.
std::string CellTooMany() {
  // The count constructor is needed because a literal of NUL bytes would end at its first one. The
  // file is 80 + 4 = 84 bytes long, hence the expected "offset 80: 4 bytes follow the paper code".
  return LoginRecordBytes("0123456789", kZhangSan, "VB1") + std::string(4, '\0');
}
void RecordWithCellTooMany(const fs::path& drive) {
  fs::create_directory(drive / "Source");
  // The place where status looks for the login record, shown in its output as
  // A:\Source\test20.nam.
  WriteHostFile(drive / "Source" / "test20.nam", CellTooMany());
}
void RecordIsALink(const fs::path& drive) {
  // The target is a well-formed record, so the expected refusal can come only from the link and
  // not from the content.
  WriteHostFile(drive / "real.nam", LoginRecordBytes("0123456789", kZhangSan, "VB1"));
  fs::create_directory(drive / "Source");
  // A relative target is resolved from the folder that holds the link, here Source, so ../real.nam
  // is the file in the drive's root.
  fs::create_symlink("../real.nam", drive / "Source" / "test20.nam");
}
// Files for read: a folder, and a record with a cell too many.
void FilesToRead(const fs::path& drive) {
  // Stays empty on purpose: read must report a folder without login records. The case also names
  // missing.nam, which is not created.
  fs::create_directory(drive / "Source");
  WriteHostFile(drive / "bad.nam", CellTooMany());
}

// A file name longer than a name may be: the system's error, by its number.
const std::string kTooLongName(300, 'n');

// Each command's words in both languages. {drive} stands for drive A:'s folder, in the
// arguments and the expected output.
struct MessageCase {
  const char* label;
  std::vector<std::string> args;
  // Called once for each language, each time on a new folder.
  MakeDrive make;
  // One value for both languages: the exit status must not depend on the locale.
  int status;
  // Both streams are compared whole, so output on the wrong stream fails the case as well as wrong
  // words.
  std::string english_out, english_err;
  std::string chinese_out, chinese_err;
};

void PrintTo(const MessageCase& c, std::ostream* os) { *os << c.label; }

class ExamDiskMessages : public ExamDiskLanguage,
                         public testing::WithParamInterface<MessageCase> {};

// Runs the same case in English and then in Chinese. The EXPECT checks do not stop the loop, so a
// difference in the English text still lets the Chinese run be checked.
TEST_P(ExamDiskMessages, InEachLanguage) {
  const MessageCase& c = GetParam();
  // Holds references only. They stay valid because the locales are namespace constants and the
  // parameter outlives the test body.
  struct Language {
    const std::vector<std::string>& locale;
    const std::string& out;
    const std::string& err;
  };
  for (const Language& language : {Language{kEnglish, c.english_out, c.english_err},
                                   Language{kChinese, c.chinese_out, c.chinese_err}}) {
    // A new folder for each language, because a command may change the drive: after clear-tag in
    // English no tag would be left for the Chinese run to remove.
    TempDir drive("drive");
    c.make(drive.path());
    // A failed ASSERT inside make has only ended make itself. Without this check the command would
    // run on a half-prepared drive and report misleading differences.
    if (HasFatalFailure()) return;
    std::vector<std::string> args;
    // The folder's path is known only at run time, so the table carries {drive}. Arguments without
    // it pass through unchanged.
    for (const std::string& arg : c.args) args.push_back(Replace(arg, "{drive}", drive.path()));
    const Outcome o = RunIn(language.locale, args, drive.path());
    EXPECT_EQ(o.status, c.status);
    // The expected text receives the same path as the arguments, so the program must print it
    // exactly as it was given.
    EXPECT_EQ(o.out, Replace(language.out, "{drive}", drive.path().string()));
    EXPECT_EQ(o.err, Replace(language.err, "{drive}", drive.path().string()));
  }
}

// The expected status follows one pattern: 2 when the command line itself is wrong, 1 when the
// disk, a device or a file is the problem, 0 otherwise. Having no tag to clear counts as success.
// Some cases, such as status_no_disk, expect text on both streams: the report on stdout and the
// problem on stderr.
INSTANTIATE_TEST_SUITE_P(
    Commands, ExamDiskMessages,
    testing::Values(
        MessageCase{"status_empty_drive",
                    {"status"},
                    Empty,
                    0,
                    "drive A: {drive}\ndisk: present\nrun tag: none\nlogin record: none\n",
                    "",
                    "A 驱：{drive}\n考盘：已插入\n运行标记：无\n登录记录：无\n",
                    ""},
        // A plain folder is no disk for check: nothing is mounted there.
        MessageCase{"check_folder_not_mounted",
                    {"check", "--candidate", "0"},
                    Empty,
                    1,
                    "drive A: {drive}\ndevice: none\nnot ready: 1 problem(s)\n"
                    "problem: no disk is mounted at drive A: and no stick labelled EXAMDISK is "
                    "found\n  mend: exam-disk prepare DEVICE\n",
                    "",
                    "A 驱：{drive}\n设备：无\n不能使用：1 个问题\n"
                    "问题：A 驱没有挂载盘，也找不到卷标为 EXAMDISK 的 U 盘\n  修复：exam-disk "
                    "prepare DEVICE\n",
                    ""},
        // prepare takes only a block device, whatever the path names.
        MessageCase{"prepare_not_a_block_device",
                    {"prepare", "--yes", "{drive}"},
                    Empty,
                    1,
                    "",
                    "exam-disk: prepare: {drive}: not a block device\n",
                    "",
                    "exam-disk: prepare: {drive}: 不是块设备\n"},
        MessageCase{"status_no_disk",
                    {"status"},
                    NoDisk,
                    1,
                    "drive A: {drive}\ndisk: none\n",
                    "exam-disk: no disk in drive A: ({drive})\n",
                    "A 驱：{drive}\n考盘：未插入\n",
                    "exam-disk: A 驱中无盘（{drive}）\n"},
        MessageCase{"status_with_run_tag",
                    {"status"},
                    RunTag,
                    0,
                    "drive A: {drive}\ndisk: present\n"
                    "run tag: A:\\RUN.TAG (read-only hidden system, 13 bytes)\n"
                    "login record: none\n",
                    "",
                    "A 驱：{drive}\n考盘：已插入\n"
                    "运行标记：A:\\RUN.TAG（只读 隐藏 系统，13 字节）\n"
                    "登录记录：无\n",
                    ""},
        MessageCase{"status_valid_record",
                    {"status"},
                    Record,
                    0,
                    "drive A: {drive}\ndisk: present\nrun tag: none\n"
                    "login record: A:\\Source\\test20.nam (88 bytes)\n"
                    "  ticket number: 0123456789\n"
                    "  name: 张 三\n"
                    "  paper code: VB 1\n",
                    "",
                    "A 驱：{drive}\n考盘：已插入\n运行标记：无\n"
                    "登录记录：A:\\Source\\test20.nam（88 字节）\n"
                    "  准考证号：0123456789\n"
                    "  姓名：张 三\n"
                    "  试卷代号：VB 1\n",
                    ""},
        MessageCase{
            "status_invalid_record",
            {"status"},
            RecordWithCellTooMany,
            1,
            "drive A: {drive}\ndisk: present\nrun tag: none\n"
            "login record: A:\\Source\\test20.nam is an interrupted login, not a record "
            "(offset 80: 4 bytes follow the paper code); the next login replaces it\n",
            "exam-disk: {drive}/Source/test20.nam: offset 80: 4 bytes follow the paper code\n",
            "A 驱：{drive}\n考盘：已插入\n运行标记：无\n"
            "登录记录：A:\\Source\\test20.nam 是中断的登录，不是完整记录（偏移量 "
            "80：试卷代号之后还多出 "
            "4 字节）；下次登录时将被替换\n",
            "exam-disk: {drive}/Source/test20.nam: 偏移量 80：试卷代号之后还多出 4 字节\n"},
        MessageCase{
            "status_record_is_a_link",
            {"status"},
            RecordIsALink,
            1,
            "drive A: {drive}\ndisk: present\nrun tag: none\n"
            "login record: A:\\Source\\test20.nam cannot be read: a symbolic link, not read\n",
            "exam-disk: {drive}/Source/test20.nam: a symbolic link, not read\n",
            "A 驱：{drive}\n考盘：已插入\n运行标记：无\n"
            "登录记录：A:\\Source\\test20.nam 无法读取：是符号链接，不予读取\n",
            "exam-disk: {drive}/Source/test20.nam: 是符号链接，不予读取\n"},
        MessageCase{"clear_tag",
                    {"clear-tag"},
                    RunTag,
                    0,
                    "removed A:\\RUN.TAG (read-only hidden system, 13 bytes)\n",
                    "",
                    "已删除 A:\\RUN.TAG（只读 隐藏 系统，13 字节）\n",
                    ""},
        MessageCase{"clear_tag_without_tag",
                    {"clear-tag"},
                    Empty,
                    0,
                    "no run tag on the disk\n",
                    "",
                    "盘上没有运行标记\n",
                    ""},
        MessageCase{"clear_tag_no_disk",
                    {"clear-tag"},
                    NoDisk,
                    1,
                    "",
                    "exam-disk: no disk in drive A: ({drive})\n",
                    "",
                    "exam-disk: A 驱中无盘（{drive}）\n"},
        MessageCase{"clear_tag_with_second_name",
                    {"clear-tag"},
                    LinkedRunTag,
                    1,
                    "",
                    "exam-disk: {drive}/RUN.TAG: run tag could not be removed "
                    "(archive, a file with more than one link): access denied\n",
                    "",
                    "exam-disk: {drive}/RUN.TAG: "
                    "运行标记无法删除（存档，有多个硬链接的文件）：访问被拒绝\n"},
        MessageCase{"read_errors",
                    {"read", "{drive}/missing.nam", "{drive}/Source", "{drive}/bad.nam"},
                    FilesToRead,
                    1,
                    "",
                    "exam-disk: {drive}/missing.nam: not found\n"
                    "exam-disk: {drive}/Source: a folder without login records (*.nam)\n"
                    "exam-disk: {drive}/bad.nam: offset 80: 4 bytes follow the paper code\n",
                    "",
                    "exam-disk: {drive}/missing.nam: 不存在\n"
                    "exam-disk: {drive}/Source: 文件夹中没有登录记录（*.nam）\n"
                    "exam-disk: {drive}/bad.nam: 偏移量 80：试卷代号之后还多出 4 字节\n"},
        MessageCase{"read_system_error",
                    {"read", kTooLongName},
                    Empty,
                    1,
                    "",
                    "exam-disk: " + kTooLongName + ": I/O error 31\n",
                    "",
                    "exam-disk: " + kTooLongName + ": I/O 错误 31\n"},
        MessageCase{"no_command",
                    {},
                    Empty,
                    2,
                    "",
                    "exam-disk: no command given\nTry 'exam-disk --help'.\n",
                    "",
                    "exam-disk: 没有给出命令\n请用“exam-disk --help”查看用法。\n"},
        MessageCase{"unknown_option",
                    {"--verbose"},
                    Empty,
                    2,
                    "",
                    "exam-disk: unknown option '--verbose'\nTry 'exam-disk --help'.\n",
                    "",
                    "exam-disk: 未知选项“--verbose”\n请用“exam-disk --help”查看用法。\n"},
        MessageCase{"read_unknown_option",
                    {"read", "-x", "f"},
                    Empty,
                    2,
                    "",
                    "exam-disk: read: unknown option '-x'\nTry 'exam-disk --help'.\n",
                    "",
                    "exam-disk: read: 未知选项“-x”\n请用“exam-disk --help”查看用法。\n"},
        MessageCase{"read_no_file",
                    {"read", "--json"},
                    Empty,
                    2,
                    "",
                    "exam-disk: read: no FILE given\nTry 'exam-disk --help'.\n",
                    "",
                    "exam-disk: read: 没有给出要读取的文件\n请用“exam-disk --help”查看用法。\n"},
        MessageCase{"status_argument",
                    {"status", "A:"},
                    Empty,
                    2,
                    "",
                    "exam-disk: status: unexpected argument 'A:'\nTry 'exam-disk --help'.\n",
                    "",
                    "exam-disk: status: 多余的参数“A:”\n请用“exam-disk --help”查看用法。\n"},
        MessageCase{"version",
                    {"--version"},
                    Empty,
                    0,
                    "exam-disk " EXAM_VERSION "\n",
                    "",
                    "exam-disk " EXAM_VERSION "\n",
                    ""}),
    [](const testing::TestParamInfo<MessageCase>& info) { return info.param.label; });

// Builds its own RunOptions because RunIn has no way to redirect stdout.
TEST_F(ExamDiskLanguage, WriteErrorInChinese) {
  tool_test::RunOptions options;
  options.locale = kChinese;
  // On Linux every write to this device fails as if the disk were full, so the help that normally
  // ends with status 0 must end with 1 and say so on stderr.
  options.stdout_to = "/dev/full";
  const Outcome o = tool_test::RunExamDisk({"--help"}, options);
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, "exam-disk: 写标准输出时出错\n");
}

// What read writes on stdout is for programs: the same bytes in every language.
TEST_F(ExamDiskLanguage, ReadOutputIsTheSameInBothLanguages) {
  TempDir dir("read");
  const std::string good = (dir.path() / "张三.nam").string();
  const std::string blanks = (dir.path() / "b.nam").string();
  const std::string bad = (dir.path() / "bad.nam").string();
  WriteHostFile(good, LoginRecordBytes("0123456789", "\xD5\xC5\xC8\xFD", "VB1"));
  // A leading space and a trailing tab in the name: blanks that have to come out the same in both
  // languages.
  WriteHostFile(blanks, LoginRecordBytes("9876543210", " A\t", "JAVA 2"));
  // Two stray bytes after a complete record, not even a whole cell, make this file fail to decode.
  WriteHostFile(bad, LoginRecordBytes("0123456789", "x", "VB1") + "xy");
  const std::string missing = (dir.path() / "missing.nam").string();
  const std::string folder = (dir.path() / "empty").string();
  std::filesystem::create_directory(folder);
  // The same five files in plain and in JSON form. Good and bad files alternate at the start, so a
  // problem with one file must not keep read from going on to the next. The element type is
  // spelled out because nested braces alone give the loop no type to deduce.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"read", good, missing, blanks, folder, bad},
        std::vector<std::string>{"read", "--json", good, missing, blanks, folder, bad}}) {
    const Outcome english = RunIn(kEnglish, args);
    const Outcome chinese = RunIn(kChinese, args);
    // Status 1 although two files decode: a single problem among the inputs is enough.
    EXPECT_EQ(english.status, 1) << english.err;
    EXPECT_EQ(chinese.status, english.status);
    // One line for each of the two files that decode, with or without --json; the other three add
    // nothing to stdout.
    EXPECT_EQ(Lines(english.out).size(), 2u) << english.out;
    EXPECT_NE(english.out.find("张三"), std::string::npos) << english.out;
    EXPECT_EQ(chinese.out, english.out);
    // The problems beside it are in each language, one line per file.
    EXPECT_EQ(Lines(english.err).size(), 3u) << english.err;
    // The three are the missing file, the empty folder and the record with bytes left over.
    EXPECT_EQ(Lines(chinese.err).size(), 3u) << chinese.err;
    // The word for "offset" belongs to the message about bad.nam and shows that the problems
    // really are in Chinese while stdout stays the same.
    EXPECT_NE(chinese.err.find("偏移量"), std::string::npos) << chinese.err;
  }
}

}  // namespace
