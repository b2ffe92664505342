// The built exam-disk writing workbooks: what it refuses, and that a workbook it could not
// write whole leaves what was there before. What the workbook holds is checked by readers
// of the format (workbook_readers_test.py).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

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

Outcome RunTool(const std::vector<std::string>& args) { return tool_test::RunExamDisk(args, {}); }

std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

class Workbook : public testing::Test {
 protected:
  void SetUp() override {
    record_ = dir_.path() / "a.nam";
    WriteHostFile(record_, LoginRecordBytes("0000000001", "ZHANG", "VB1"));
  }
  TempDir dir_{"workbook"};
  fs::path record_;
};

// What an earlier workbook begins with, as far as exam-disk looks: a zip archive.
const std::string kOldWorkbook = std::string("PK\x03\x04", 4) + "old";

TEST_F(Workbook, ReplacesAnOldWorkbookAsANewFileWouldBeMade) {
  const fs::path out = dir_.path() / "marks.xlsx";
  WriteHostFile(out, kOldWorkbook);
  chmod(out.c_str(), 0600);
  const Outcome o = RunTool({"read", "--xlsx", out.string(), record_.string()});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "workbook: " + out.string() + "\nrecords: 1\nfiles that did not decode: 0\n");
  EXPECT_TRUE(ReadHostFile(out).starts_with("PK")) << "not a zip archive";
  const mode_t mask = umask(0);
  umask(mask);
  struct stat st {};
  ASSERT_EQ(stat(out.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
  EXPECT_EQ(Names(dir_.path()), (std::vector<std::string>{"a.nam", "marks.xlsx"}));
}

TEST_F(Workbook, ARosterLineThatDoesNotParseWritesNothing) {
  const fs::path out = dir_.path() / "marks.xlsx";
  WriteHostFile(out, kOldWorkbook);
  const fs::path roster = dir_.path() / "roster.csv";
  WriteHostFile(roster, "ticket,name\n0000000001,ZHANG\n123456789,LI\n");
  const Outcome o =
      RunTool({"read", "--xlsx", out.string(), "--roster", roster.string(), record_.string()});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err, "exam-disk: " + roster.string() +
                       ": line 3: the ticket number '123456789' is not 10 digits (a spreadsheet "
                       "may have dropped its leading zeros)\n");
  EXPECT_EQ(ReadHostFile(out), kOldWorkbook);

  const Outcome missing = RunTool({"read", "--xlsx", out.string(), "--roster",
                                   (dir_.path() / "none.csv").string(), record_.string()});
  EXPECT_EQ(missing.status, 1);
  EXPECT_TRUE(missing.err.ends_with("none.csv: not found\n")) << missing.err;
  EXPECT_EQ(Names(dir_.path()), (std::vector<std::string>{"a.nam", "marks.xlsx", "roster.csv"}));
}

// Where the workbook may not go: exit status 2 before anything is read, and every file as
// it was. Each case plants its files in the folder and gives the arguments after --xlsx.
struct RefusalCase {
  const char* label;
  std::function<std::vector<std::string>(const fs::path& dir)> plant;
  std::string error;  // after "exam-disk: read: ", DIR for the folder
};

class WorkbookRefusals : public testing::TestWithParam<RefusalCase> {};

TEST_P(WorkbookRefusals, ChangeNothing) {
  TempDir dir("workbook");
  WriteHostFile(dir.path() / "a.nam", LoginRecordBytes("0000000001", "ZHANG", "VB1"));
  WriteHostFile(dir.path() / "roster.csv", "0000000001,ZHANG\n");
  std::vector<std::string> args = {"read", "--xlsx"};
  for (const std::string& arg : GetParam().plant(dir.path())) args.push_back(arg);
  std::map<std::string, std::string> before;
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    if (entry.is_regular_file()) before[entry.path()] = ReadHostFile(entry.path());
  }
  const Outcome o = RunTool(args);
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(o.out, "");
  std::string error = GetParam().error;
  for (std::size_t at; (at = error.find("DIR")) != std::string::npos;) {
    error.replace(at, 3, dir.path().string());
  }
  EXPECT_EQ(o.err, "exam-disk: read: " + error + "\nTry 'exam-disk --help'.\n");
  for (const auto& [path, bytes] : before) EXPECT_EQ(ReadHostFile(path), bytes) << path;
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, WorkbookRefusals,
    testing::Values(
        RefusalCase{
            "not_xlsx",
            [](const fs::path& d) {
              return std::vector<std::string>{(d / "roster.csv").string(), (d / "a.nam").string()};
            },
            "the workbook's name must end in .xlsx: DIR/roster.csv"},
        RefusalCase{"folder_missing",
                    [](const fs::path& d) {
                      return std::vector<std::string>{(d / "none" / "m.xlsx").string(),
                                                      (d / "a.nam").string()};
                    },
                    "the workbook's folder does not exist: DIR/none/m.xlsx"},
        RefusalCase{
            "not_a_workbook",
            [](const fs::path& d) {
              WriteHostFile(d / "m.xlsx", "ticket,name\n");
              return std::vector<std::string>{(d / "m.xlsx").string(), (d / "a.nam").string()};
            },
            "DIR/m.xlsx is there and is not a workbook; it is left as it is"},
        RefusalCase{
            "a_folder",
            [](const fs::path& d) {
              fs::create_directory(d / "m.xlsx");
              return std::vector<std::string>{(d / "m.xlsx").string(), (d / "a.nam").string()};
            },
            "DIR/m.xlsx is there and is not a workbook; it is left as it is"},
        // The shell's * took the workbook in among the inputs.
        RefusalCase{"an_input",
                    [](const fs::path& d) {
                      WriteHostFile(d / "m.xlsx", kOldWorkbook);
                      return std::vector<std::string>{
                          (d / "m.xlsx").string(), (d / "a.nam").string(), (d / "m.xlsx").string()};
                    },
                    "the workbook DIR/m.xlsx is the input DIR/m.xlsx; it is left as it is"},
        // A link to a workbook too large to be a record, inside a collection folder.
        RefusalCase{"linked_into_a_collection",
                    [](const fs::path& d) {
                      WriteHostFile(d / "m.xlsx", kOldWorkbook + std::string(2 << 20, 'z'));
                      fs::create_directory(d / "c");
                      fs::create_hard_link(d / "m.xlsx", d / "c" / "x.nam");
                      return std::vector<std::string>{(d / "m.xlsx").string(), (d / "c").string()};
                    },
                    "the workbook DIR/m.xlsx is the input DIR/c/x.nam; it is left as it is"},
        RefusalCase{"the_roster",
                    [](const fs::path& d) {
                      WriteHostFile(d / "roster.csv", kOldWorkbook);
                      fs::create_symlink(d / "roster.csv", d / "m.xlsx");
                      return std::vector<std::string>{(d / "m.xlsx").string(), "--roster",
                                                      (d / "roster.csv").string(),
                                                      (d / "a.nam").string()};
                    },
                    "the workbook DIR/m.xlsx is the roster; it is left as it is"}),
    [](const auto& info) { return std::string(info.param.label); });

// A name longer than a cell holds leaves its cell empty, with the problem in its row, and
// the workbook is still written: the roster check sees the record's ticket number.
TEST_F(Workbook, ANameTooLongForACellIsAProblemOfItsRow) {
  const fs::path out = dir_.path() / "marks.xlsx";
  const fs::path roster = dir_.path() / "roster.csv";
  WriteHostFile(roster, "0000000002,LONG\n");
  const fs::path longer = dir_.path() / "long.nam";
  WriteHostFile(longer, LoginRecordBytes("0000000002", std::string(40000, 'N'), "VB1"));
  const Outcome o = RunTool({"read", "--xlsx", out.string(), "--roster", roster.string(),
                             record_.string(), longer.string()});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, "exam-disk: " + longer.string() +
                       ": the name is longer than a spreadsheet cell holds (32767 characters)\n");
  // a.nam is not on the roster; long.nam's name differs from it.
  EXPECT_EQ(o.out, "workbook: " + out.string() +
                       "\nrecords: 2\nfiles that did not decode: 0\nroster findings: 2\n");
  EXPECT_TRUE(ReadHostFile(out).starts_with("PK"));
}

// A workbook that does not fit: the one there before stays whole, and nothing else is left.
TEST_F(Workbook, AFullFileSystemKeepsTheOldWorkbook) {
  auto mount = test_support::ScratchMount::Tmpfs(16 * 1024);
  const fs::path out = mount->path() / "marks.xlsx";
  const std::string old = kOldWorkbook + std::string(12 * 1024, 'x');
  WriteHostFile(out, old);
  std::vector<std::string> args = {"read", "--xlsx", out.string()};
  for (int i = 0; i < 200; ++i) {
    const std::string n = std::to_string(i);
    const fs::path file = dir_.path() / ("r" + n + ".nam");
    WriteHostFile(file, LoginRecordBytes(std::to_string(1000000000 + i), "NAME " + n, "VB" + n));
    args.push_back(file.string());
  }
  const Outcome o = RunTool(args);
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, "");
  // libxlsxwriter says what failed on stderr too, in its own words.
  EXPECT_NE(o.err.find("exam-disk: " + out.string() + ": the workbook could not be written ("),
            std::string::npos)
      << o.err;
  EXPECT_EQ(ReadHostFile(out), old);
  EXPECT_EQ(Names(mount->path()), (std::vector<std::string>{"marks.xlsx"}));
}

}  // namespace
