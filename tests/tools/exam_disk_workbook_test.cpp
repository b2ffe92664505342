// The built exam-disk writing workbooks: what it refuses, and that a workbook it could not
// write whole leaves what was there before. What the workbook holds is checked by readers
// of the format (workbook_readers_test.py).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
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

TEST_F(Workbook, ReplacesAnOldWorkbookAsANewFileWouldBeMade) {
  const fs::path out = dir_.path() / "marks.xlsx";
  WriteHostFile(out, "old");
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
  WriteHostFile(out, "old");
  const fs::path roster = dir_.path() / "roster.csv";
  WriteHostFile(roster, "ticket,name\n0000000001,ZHANG\n123456789,LI\n");
  const Outcome o =
      RunTool({"read", "--xlsx", out.string(), "--roster", roster.string(), record_.string()});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err, "exam-disk: " + roster.string() +
                       ": line 3: the ticket number '123456789' is not 10 digits (a spreadsheet "
                       "may have dropped its leading zeros)\n");
  EXPECT_EQ(ReadHostFile(out), "old");

  const Outcome missing = RunTool({"read", "--xlsx", out.string(), "--roster",
                                   (dir_.path() / "none.csv").string(), record_.string()});
  EXPECT_EQ(missing.status, 1);
  EXPECT_TRUE(missing.err.ends_with("none.csv: not found\n")) << missing.err;
  EXPECT_EQ(Names(dir_.path()), (std::vector<std::string>{"a.nam", "marks.xlsx", "roster.csv"}));
}

TEST_F(Workbook, AFolderThatIsNotThereIsNamed) {
  const fs::path out = dir_.path() / "no-such" / "marks.xlsx";
  const Outcome o = RunTool({"read", "--xlsx", out.string(), record_.string()});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err, "exam-disk: " + out.string() + ": its folder does not exist\n");
}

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
  const std::string old(12 * 1024, 'x');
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
