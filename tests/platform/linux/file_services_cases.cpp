/*
 * Pins down how FileServices carries Windows file rules over to a folder of the host. The tests
 * are parameterized by drive: SetUp calls the parameter's factory, then builds services on the
 * root it gives. Most tests act through A: paths and look at the outcome from the host side, so a
 * mistake in the path mapping cannot hide behind a matching mistake in reading back. AttributeCase
 * holds the tests that set attribute bits, FileServicesCase the rest.
 */
#include "file_services_cases.h"

#include <dirent.h>
#include <sys/stat.h>

#include <set>
#include <vector>

#include "platform/cp936.h"
#include "test_support/drives.h"

namespace platform_tests {
namespace {

using namespace platform;
using test_support::Bytes;
using test_support::ReadHostFile;
using test_support::WriteHostFile;

// Ends in CR LF and is compared byte for byte on the host, so a write that translated line ends
// would show.
const std::string kTag = "Torvane KAM\r\n";

// A directory iterator gives entries in no fixed order; the set makes the result comparable. Only
// the folder itself is listed, not its subfolders.
std::set<std::string> HostNames(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// The count includes the descriptor the iterator itself holds on /proc/self/fd. That one is there
// in each call, so only differences between two counts mean anything.
int OpenDescriptors() {
  int count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    ++count;
  }
  return count;
}

}  // namespace

// The name becomes part of the test's name, so GoogleTest needs it unique and made of letters,
// digits and underscores.
std::string DriveKindName(const testing::TestParamInfo<DriveKind>& info) { return info.param.name; }

void DriveCase::SetUp() {
  // The drive comes first because the services are built on its root.
  drive_ = GetParam().make();
  fs_ = test_support::FileServicesOn(drive_.root);
}

// Creates or replaces a file in one step and returns the first error met, so tests can also use it
// to expect a refusal. A failed create returns at once, as there is no handle to close.
WinError DriveCase::Put(std::string_view path, std::string_view content) {
  FileHandle handle = kInvalidFileHandle;
  if (const WinError e =
          fs_->CreateFile(path, FileAccess::kWrite, Disposition::kCreateAlways, handle);
      e != kErrorSuccess) {
    return e;
  }
  std::size_t written = 0;
  const WinError w = fs_->WriteFile(handle, Bytes(content), written);
  // Closes even after a failed write; an open handle would make later calls on the same file give
  // kErrorSharingViolation. The write's error is reported before the close's.
  const WinError c = fs_->CloseHandle(handle);
  if (w != kErrorSuccess) return w;
  EXPECT_EQ(written, content.size());
  return c;
}

std::uint32_t DriveCase::Attributes(std::string_view path) {
  std::uint32_t bits = 0;
  const WinError e = fs_->GetFileAttributes(path, bits);
  EXPECT_EQ(e, kErrorSuccess) << path;
  // On failure the test is already marked failed, and ~0u, all 32 bits set, equals none of the
  // values the tests compare with.
  return e == kErrorSuccess ? bits : ~0u;
}

TEST_P(FileServicesCase, RootIsAFolderThatNoSearchFinds) {
  for (const char* root : {"A:\\", "a:\\", "A:/"}) {
    SCOPED_TRACE(root);
    std::uint32_t bits = 0;
    ASSERT_EQ(fs_->GetFileAttributes(root, bits), kErrorSuccess);
    EXPECT_NE(bits & kAttrDirectory, 0u);
    // The root has attributes but no entry in a parent folder, and a search looks for entries.
    EXPECT_EQ(fs_->FindFile(root, bits), kErrorFileNotFound);
  }
}

TEST_P(FileServicesCase, CreateWritesTheBytesAndReplacesAnOldFile) {
  ASSERT_EQ(Put("A:\\RUN.TAG", kTag), kErrorSuccess);
  EXPECT_EQ(ReadHostFile(Host("RUN.TAG")), kTag);
  // A file just written carries the archive bit and nothing else.
  EXPECT_EQ(Attributes("A:\\RUN.TAG"), kAttrArchive);
  std::uint32_t found = 0;
  ASSERT_EQ(fs_->FindFile("a:\\RUN.TAG", found), kErrorSuccess);
  EXPECT_EQ(found, kAttrArchive);

  // One byte replaces the longer tag, so any of the old bytes left behind would show that the file
  // was not cut to zero first.
  ASSERT_EQ(Put("A:\\RUN.TAG", "x"), kErrorSuccess);
  EXPECT_EQ(ReadHostFile(Host("RUN.TAG")), "x");

  // An empty file is still a file, and created without writing.
  FileHandle handle = kInvalidFileHandle;
  ASSERT_EQ(
      fs_->CreateFile("A:\\empty.nam", FileAccess::kReadWrite, Disposition::kCreateAlways, handle),
      kErrorSuccess);
  ASSERT_EQ(fs_->CloseHandle(handle), kErrorSuccess);
  EXPECT_EQ(ReadHostFile(Host("empty.nam")), "");
  EXPECT_EQ(fs_->FindFile("A:\\empty.nam", found), kErrorSuccess);
}

TEST_P(FileServicesCase, MissingEntriesAndFoldersGiveTheirNumbers) {
  ASSERT_EQ(Put("A:\\file", "data"), kErrorSuccess);
  std::uint32_t bits = 0;
  FileHandle handle = kInvalidFileHandle;
  // A missing last name gives kErrorFileNotFound. A leading part that is missing, or is a file,
  // gives kErrorPathNotFound: A:\none is the first kind, A:\no\x and A:\file\x the second.
  const struct {
    const char* what;
    std::function<WinError()> call;
    WinError expected;
  } cases[] = {
      {"attributes of a missing file", [&] { return fs_->GetFileAttributes("A:\\none", bits); },
       kErrorFileNotFound},
      {"find a missing file", [&] { return fs_->FindFile("A:\\none", bits); }, kErrorFileNotFound},
      {"find in a missing folder", [&] { return fs_->FindFile("A:\\no\\x", bits); },
       kErrorPathNotFound},
      {"attributes through a file", [&] { return fs_->GetFileAttributes("A:\\file\\x", bits); },
       kErrorPathNotFound},
      {"create in a missing folder",
       [&] {
         return fs_->CreateFile("A:\\Source\\test20.nam", FileAccess::kWrite,
                                Disposition::kCreateAlways, handle);
       },
       kErrorPathNotFound},
      {"folder in a missing folder", [&] { return fs_->CreateDirectory("A:\\no\\Source"); },
       kErrorPathNotFound},
      {"set on a missing file", [&] { return fs_->SetFileAttributes("A:\\none", 0x20); },
       kErrorFileNotFound},
      {"delete a missing file", [&] { return fs_->DeleteFile("A:\\none"); }, kErrorFileNotFound},
      {"delete in a missing folder", [&] { return fs_->DeleteFile("A:\\no\\none"); },
       kErrorPathNotFound},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.call(), c.expected) << c.what;
  }
  // The failed create in the table must leave the handle as it was, so that a caller cannot
  // mistake it for an open file.
  EXPECT_EQ(handle, kInvalidFileHandle);
}

TEST_P(FileServicesCase, PathsStayOnDriveA) {
  std::uint32_t bits = 0;
  // Covers another drive, no drive, a path relative to the drive's current folder, a root without
  // a drive, wildcards, a pipe sign, a zero byte and a byte that is no cp936 character. The length
  // 6 keeps the zero byte and the b after it in the string.
  const std::vector<std::string> paths = {
      "C:\\RUN.TAG", "RUN.TAG", "A:RUN.TAG", "\\RUN.TAG",
      "A:\\a*b",     "A:\\a?b", "A:\\a|b",   std::string("A:\\a\0b", 6),
      "A:\\\xFF"};
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    EXPECT_EQ(fs_->GetFileAttributes(path, bits), kErrorInvalidName);
    // The path is judged the same way for a call that reads and one that creates.
    EXPECT_EQ(fs_->CreateDirectory(path), kErrorInvalidName);
  }
  // ".." stops at the root, as Windows resolves it; trailing dots and spaces drop.
  ASSERT_EQ(Put("A:\\..\\..\\inside", "1"), kErrorSuccess);
  EXPECT_EQ(ReadHostFile(Host("inside")), "1");
  ASSERT_EQ(fs_->CreateDirectory("A:\\Source"), kErrorSuccess);
  // Source\. stays in Source, .. goes back to the root, and the trailing dot and space drop from
  // the last name, which leaves A:\RUN.TAG.
  ASSERT_EQ(Put("A:\\Source\\.\\..\\RUN.TAG. ", kTag), kErrorSuccess);
  EXPECT_EQ(ReadHostFile(Host("RUN.TAG")), kTag);
  // The full listing also shows that none of the refused paths above created anything in the root.
  EXPECT_EQ(HostNames(drive_.root), (std::set<std::string>{"RUN.TAG", "Source", "inside"}));
}

TEST_P(FileServicesCase, FoldersAreCreatedOnceAndNeverTakenForFiles) {
  ASSERT_EQ(fs_->CreateDirectory("A:\\Source"), kErrorSuccess);
  EXPECT_EQ(Attributes("A:\\Source"), kAttrDirectory);
  EXPECT_EQ(fs_->CreateDirectory("A:\\Source"), kErrorAlreadyExists);
  // A folder made as Source is found as SOURCE, so no second folder differing only in case can
  // appear on the host.
  EXPECT_EQ(fs_->CreateDirectory("A:\\SOURCE"), kErrorAlreadyExists);
  EXPECT_EQ(fs_->CreateDirectory("A:\\"), kErrorAlreadyExists);
  ASSERT_EQ(Put("A:\\RUN.TAG", kTag), kErrorSuccess);
  // Files and folders share one set of names, so a file blocks a new folder too.
  EXPECT_EQ(fs_->CreateDirectory("A:\\run.tag"), kErrorAlreadyExists);

  FileHandle handle = kInvalidFileHandle;
  // kCreateAlways replaces files, but a folder in its place is refused with kErrorAccessDenied;
  // kCreateNew on the same folder gives kErrorFileExists instead.
  EXPECT_EQ(fs_->CreateFile("A:\\Source", FileAccess::kWrite, Disposition::kCreateAlways, handle),
            kErrorAccessDenied);
  EXPECT_EQ(fs_->DeleteFile("A:\\Source"), kErrorAccessDenied);
  EXPECT_TRUE(std::filesystem::is_directory(Host("Source")));

  ASSERT_EQ(Put("A:\\Source\\test20.nam", ""), kErrorSuccess);
  std::uint32_t bits = 0;
  ASSERT_EQ(fs_->FindFile("A:\\Source\\test20.nam", bits), kErrorSuccess);
  EXPECT_EQ(bits & kAttrDirectory, 0u);
}

TEST_P(FileServicesCase, NamesMatchIgnoringCaseAndNewNamesKeepTheirSpelling) {
  ASSERT_EQ(fs_->CreateDirectory("A:\\Source"), kErrorSuccess);
  ASSERT_EQ(Put("A:\\Source\\TEST20.NAM", "old"), kErrorSuccess);
  std::uint32_t bits = 0;
  EXPECT_EQ(fs_->FindFile("a:\\source\\test20.nam", bits), kErrorSuccess);

  // Each part of the path is matched ignoring case, so this rewrites TEST20.NAM. An exact match
  // would create Test20.Nam beside it, and the listing below would hold two names.
  ASSERT_EQ(Put("a:\\SOURCE\\Test20.Nam", "new"), kErrorSuccess);
  EXPECT_EQ(HostNames(Host("Source")), std::set<std::string>{"TEST20.NAM"});
  EXPECT_EQ(ReadHostFile(Host("Source/TEST20.NAM")), "new");

  // No entry matches, so the name goes to the host as it was spelled in the call, while the folder
  // part still resolves to Source.
  ASSERT_EQ(Put("A:\\source\\New.Txt", "n"), kErrorSuccess);
  EXPECT_EQ(HostNames(Host("Source")), (std::set<std::string>{"New.Txt", "TEST20.NAM"}));
  EXPECT_EQ(fs_->DeleteFile("A:\\SOURCE\\new.txt"), kErrorSuccess);
  EXPECT_EQ(HostNames(Host("Source")), std::set<std::string>{"TEST20.NAM"});
}

TEST_P(FileServicesCase, ChineseNamesAreHostNamesInUtf8) {
  // The services take names as cp936 bytes, two for each of these characters, while the host name
  // is UTF-8 with three for each. The host path below is therefore spelled differently from the
  // one passed in.
  const std::string folder = platform::Cp936Literal("考试");
  ASSERT_EQ(fs_->CreateDirectory("A:\\" + folder), kErrorSuccess);
  ASSERT_EQ(Put("A:\\" + folder + "\\a.txt", "1"), kErrorSuccess);
  EXPECT_EQ(ReadHostFile(Host("考试/a.txt")), "1");
}

TEST_P(FileServicesCase, HandlesBelongToTheirServices) {
  // Starts at 7 so that the zero afterwards must come from the failed call.
  std::size_t written = 7;
  EXPECT_EQ(fs_->WriteFile(kInvalidFileHandle, Bytes("x"), written), kErrorInvalidHandle);
  EXPECT_EQ(written, 0u);
  EXPECT_EQ(fs_->WriteFile(FileHandle{12345}, Bytes("x"), written), kErrorInvalidHandle);
  EXPECT_EQ(fs_->CloseHandle(FileHandle{12345}), kErrorInvalidHandle);

  FileHandle a = kInvalidFileHandle;
  FileHandle b = kInvalidFileHandle;
  ASSERT_EQ(fs_->CreateFile("A:\\a", FileAccess::kWrite, Disposition::kCreateAlways, a),
            kErrorSuccess);
  ASSERT_EQ(fs_->CreateFile("A:\\b", FileAccess::kReadWrite, Disposition::kCreateAlways, b),
            kErrorSuccess);
  // Two files open at once need different handles, and the write to b must not reach a.
  EXPECT_NE(a, b);
  ASSERT_EQ(fs_->WriteFile(b, Bytes("bb"), written), kErrorSuccess);
  EXPECT_EQ(written, 2u);
  ASSERT_EQ(fs_->CloseHandle(b), kErrorSuccess);
  // A closed handle is no longer known, so closing twice or writing late gives an error and does
  // not touch a file.
  EXPECT_EQ(fs_->CloseHandle(b), kErrorInvalidHandle);
  EXPECT_EQ(fs_->WriteFile(b, Bytes("x"), written), kErrorInvalidHandle);
  EXPECT_EQ(ReadHostFile(Host("b")), "bb");

  // An open file was opened sharing only reads: it cannot be deleted or created again.
  EXPECT_EQ(fs_->DeleteFile("A:\\a"), kErrorSharingViolation);
  FileHandle again = kInvalidFileHandle;
  // A:\A names the open file a, since the open check follows the same matching that ignores case.
  EXPECT_EQ(fs_->CreateFile("A:\\A", FileAccess::kWrite, Disposition::kCreateAlways, again),
            kErrorSharingViolation);
  // The refused delete and create must leave the open handle usable and the file in its place.
  ASSERT_EQ(fs_->WriteFile(a, Bytes("aa"), written), kErrorSuccess);
  ASSERT_EQ(fs_->CloseHandle(a), kErrorSuccess);
  EXPECT_EQ(ReadHostFile(Host("a")), "aa");
  EXPECT_EQ(fs_->DeleteFile("A:\\a"), kErrorSuccess);
}

TEST_P(FileServicesCase, DestroyingTheServicesClosesOpenFiles) {
  // Taken before the services exist, so the count of two more below covers the two open files and
  // also shows that the services themselves keep no descriptor open.
  const int before = OpenDescriptors();
  // Separate services are used so that the test can destroy them itself; fs_ lives until the
  // fixture is gone.
  auto fs = test_support::FileServicesOn(drive_.root);
  FileHandle h1 = kInvalidFileHandle;
  FileHandle h2 = kInvalidFileHandle;
  ASSERT_EQ(fs->CreateFile("A:\\one", FileAccess::kWrite, Disposition::kCreateAlways, h1),
            kErrorSuccess);
  ASSERT_EQ(fs->CreateFile("A:\\two", FileAccess::kWrite, Disposition::kCreateAlways, h2),
            kErrorSuccess);
  EXPECT_EQ(OpenDescriptors(), before + 2);
  // Neither handle was closed, so returning to the first count shows that destruction closes them.
  fs.reset();
  EXPECT_EQ(OpenDescriptors(), before);
}

TEST_P(FileServicesCase, CreateNewTakesANameOnlyOnce) {
  FileHandle handle = kInvalidFileHandle;
  ASSERT_EQ(fs_->CreateFile("A:\\RUN.TAG", FileAccess::kWrite, Disposition::kCreateNew, handle),
            kErrorSuccess);
  ASSERT_EQ(fs_->CloseHandle(handle), kErrorSuccess);
  ASSERT_EQ(fs_->CreateDirectory("A:\\Source"), kErrorSuccess);
  // A name is taken by the file itself, by its spelling in another case and by a folder, all with
  // the same error.
  for (const char* taken : {"A:\\RUN.TAG", "A:\\run.tag", "A:\\Source"}) {
    SCOPED_TRACE(taken);
    FileHandle again = kInvalidFileHandle;
    EXPECT_EQ(fs_->CreateFile(taken, FileAccess::kWrite, Disposition::kCreateNew, again),
              kErrorFileExists);
    EXPECT_EQ(again, kInvalidFileHandle);
  }
  EXPECT_EQ(HostNames(drive_.root), (std::set<std::string>{"RUN.TAG", "Source"}));
}

TEST_P(FileServicesCase, MoveRenamesAPlainFileAndReplacesOnlyWhenAsked) {
  ASSERT_EQ(fs_->CreateDirectory("A:\\Source"), kErrorSuccess);
  ASSERT_EQ(Put("A:\\Source\\new", "first"), kErrorSuccess);
  // Write-through alone gives no leave to replace; it works here because the target name is still
  // free.
  ASSERT_EQ(fs_->MoveFileEx("A:\\Source\\new", "A:\\Source\\rec", kMoveFileWriteThrough),
            kErrorSuccess);
  ASSERT_EQ(Put("A:\\Source\\new", "second"), kErrorSuccess);
  // REC matches the existing rec ignoring case, and without the replace flag the move is refused
  // with both files unchanged.
  EXPECT_EQ(fs_->MoveFileEx("A:\\Source\\new", "A:\\Source\\REC", 0), kErrorAlreadyExists);
  EXPECT_EQ(ReadHostFile(Host("Source/rec")), "first");
  // The target is found ignoring case and keeps its spelling.
  ASSERT_EQ(fs_->MoveFileEx("A:\\Source\\new", "A:\\Source\\REC",
                            kMoveFileReplaceExisting | kMoveFileWriteThrough),
            kErrorSuccess);
  EXPECT_EQ(HostNames(Host("Source")), std::set<std::string>{"rec"});
  EXPECT_EQ(ReadHostFile(Host("Source/rec")), "second");
  // Moving keeps the archive bit that Put gave the new file.
  EXPECT_EQ(Attributes("A:\\Source\\rec"), kAttrArchive);

  // Each row is run with the replace flag, so a refusal cannot come from its absence. A:\Source\..
  // resolves to the root, which is a folder.
  const struct {
    const char* what;
    const char* from;
    const char* to;
    WinError expected;
  } refused[] = {
      {"a missing file", "A:\\Source\\none", "A:\\Source\\x", kErrorFileNotFound},
      {"a folder", "A:\\Source", "A:\\Folder", kErrorAccessDenied},
      {"onto a folder", "A:\\Source\\rec", "A:\\Source\\..", kErrorAccessDenied},
      {"into a missing folder", "A:\\Source\\rec", "A:\\none\\rec", kErrorPathNotFound},
  };
  ASSERT_EQ(fs_->CreateDirectory("A:\\Source\\sub"), kErrorSuccess);
  for (const auto& c : refused) {
    EXPECT_EQ(fs_->MoveFileEx(c.from, c.to, kMoveFileReplaceExisting), c.expected) << c.what;
  }
  EXPECT_EQ(fs_->MoveFileEx("A:\\Source\\rec", "A:\\Source\\sub", kMoveFileReplaceExisting),
            kErrorAccessDenied);
  // rec was the source of several refused moves and is still under its own name.
  EXPECT_EQ(HostNames(Host("Source")), (std::set<std::string>{"rec", "sub"}));

  // A file this program holds open is neither moved nor replaced.
  FileHandle open = kInvalidFileHandle;
  ASSERT_EQ(fs_->CreateFile("A:\\Source\\held", FileAccess::kWrite, Disposition::kCreateNew, open),
            kErrorSuccess);
  // The error depends on which side is open: a held source gives kErrorSharingViolation, a held
  // target kErrorAccessDenied, even with the replace flag.
  EXPECT_EQ(fs_->MoveFileEx("A:\\Source\\held", "A:\\Source\\x", 0), kErrorSharingViolation);
  EXPECT_EQ(fs_->MoveFileEx("A:\\Source\\rec", "A:\\Source\\held", kMoveFileReplaceExisting),
            kErrorAccessDenied);
  ASSERT_EQ(fs_->CloseHandle(open), kErrorSuccess);
}

TEST_P(FileServicesCase, FlushesFilesAndFolders) {
  FileHandle handle = kInvalidFileHandle;
  ASSERT_EQ(fs_->CreateFile("A:\\f", FileAccess::kReadWrite, Disposition::kCreateNew, handle),
            kErrorSuccess);
  std::size_t written = 0;
  ASSERT_EQ(fs_->WriteFile(handle, Bytes("data"), written), kErrorSuccess);
  EXPECT_EQ(fs_->FlushFileBuffers(handle), kErrorSuccess);
  ASSERT_EQ(fs_->CloseHandle(handle), kErrorSuccess);
  // The closed handle is refused before anything is flushed.
  EXPECT_EQ(fs_->FlushFileBuffers(handle), kErrorInvalidHandle);

  ASSERT_EQ(fs_->CreateDirectory("A:\\Source"), kErrorSuccess);
  EXPECT_EQ(fs_->FlushFolder("A:\\"), kErrorSuccess);
  EXPECT_EQ(fs_->FlushFolder("a:\\SOURCE"), kErrorSuccess);
  // Errors differ from a lookup inside a folder: a missing folder gives kErrorFileNotFound, and a
  // file where a folder is needed gives kErrorPathNotFound.
  EXPECT_EQ(fs_->FlushFolder("A:\\none"), kErrorFileNotFound);
  EXPECT_EQ(fs_->FlushFolder("A:\\f"), kErrorPathNotFound);
}

TEST_P(AttributeCase, SetReplacesTheFourBitsAndFoldersStayFolders) {
  ASSERT_EQ(Put("A:\\f", "1"), kErrorSuccess);
  // The bits are 0x01 read-only, 0x02 hidden, 0x04 system and 0x20 archive, and 0x27 is all four.
  // Each step drops some bits of the one before, as 0x07 to 0x20 does, so a set that only added
  // bits would fail. It also shows that a read-only file still takes new attributes.
  for (const std::uint32_t bits : {0x07u, 0x20u, 0x00u, 0x27u, 0x02u, 0x21u}) {
    SCOPED_TRACE(bits);
    ASSERT_EQ(fs_->SetFileAttributes("A:\\f", bits), kErrorSuccess);
    EXPECT_EQ(Attributes("A:\\f"), bits);
    std::uint32_t found = 0;
    ASSERT_EQ(fs_->FindFile("A:\\F", found), kErrorSuccess);
    EXPECT_EQ(found, bits);
  }
  // Bits outside the four are not the caller's to set.
  ASSERT_EQ(fs_->SetFileAttributes("A:\\f", 0x80 | 0x10 | 0x04), kErrorSuccess);
  EXPECT_EQ(Attributes("A:\\f"), 0x04u);

  ASSERT_EQ(fs_->CreateDirectory("A:\\Source"), kErrorSuccess);
  for (const std::uint32_t bits : {0x02u, 0x00u, 0x20u}) {
    SCOPED_TRACE(bits);
    ASSERT_EQ(fs_->SetFileAttributes("A:\\Source", bits), kErrorSuccess);
    // The directory bit is reported though it was not passed: setting 0x00 reads back as the
    // directory bit alone.
    EXPECT_EQ(Attributes("A:\\Source"), bits | kAttrDirectory);
  }
  // The folder must still accept new files after its attributes have been changed.
  ASSERT_EQ(Put("A:\\Source\\inner", "2"), kErrorSuccess);
}

TEST_P(AttributeCase, RunTagLifeKeepsTheWindowsRules) {
  ASSERT_EQ(Put("A:\\RUN.TAG", kTag), kErrorSuccess);
  // 0x07 is read-only, hidden and system together.
  ASSERT_EQ(fs_->SetFileAttributes("A:\\RUN.TAG", 0x07), kErrorSuccess);
  EXPECT_EQ(Attributes("A:\\RUN.TAG"), 0x07u);

  // Read-only: neither deleted nor replaced, and its bytes stay.
  EXPECT_EQ(fs_->DeleteFile("A:\\RUN.TAG"), kErrorAccessDenied);
  FileHandle handle = kInvalidFileHandle;
  // The spelling differs from RUN.TAG, so the read-only check has to apply to the file found, not
  // to the name given.
  EXPECT_EQ(fs_->CreateFile("A:\\run.tag", FileAccess::kWrite, Disposition::kCreateAlways, handle),
            kErrorAccessDenied);
  EXPECT_EQ(handle, kInvalidFileHandle);
  EXPECT_EQ(ReadHostFile(Host("RUN.TAG")), kTag);

  // Clearing read-only has to come first; the same delete was refused above.
  ASSERT_EQ(fs_->SetFileAttributes("A:\\RUN.TAG", 0x20), kErrorSuccess);
  EXPECT_EQ(fs_->DeleteFile("A:\\RUN.TAG"), kErrorSuccess);
  std::uint32_t bits = 0;
  EXPECT_EQ(fs_->FindFile("A:\\RUN.TAG", bits), kErrorFileNotFound);
}

TEST_P(AttributeCase, ReplacingNeedsAPlainFileAndLeavesArchiveAlone) {
  const struct {
    std::uint32_t before;
    WinError expected;
  } cases[] = {
      {0x01, kErrorAccessDenied}, {0x02, kErrorAccessDenied}, {0x04, kErrorAccessDenied},
      {0x00, kErrorSuccess},      {0x20, kErrorSuccess},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.before);
    // Each round builds the old file afresh: it is emptied, given plain attributes, filled with
    // "old" and only then given the bits under test, since those could refuse the fill.
    ASSERT_EQ(Put("A:\\rec", ""), kErrorSuccess);
    ASSERT_EQ(fs_->SetFileAttributes("A:\\rec", 0x20), kErrorSuccess);
    ASSERT_EQ(Put("A:\\rec", "old"), kErrorSuccess);
    ASSERT_EQ(fs_->SetFileAttributes("A:\\rec", c.before), kErrorSuccess);
    EXPECT_EQ(Put("A:\\rec", "new"), c.expected);
    EXPECT_EQ(ReadHostFile(Host("rec")), c.expected == kErrorSuccess ? "new" : "old");
    // After a replacement the archive bit is set even if it was clear before, so 0x00 becomes
    // 0x20. After a refusal both the bytes and the bits are unchanged.
    EXPECT_EQ(Attributes("A:\\rec"), c.expected == kErrorSuccess ? kAttrArchive : c.before);
    // Back to plain attributes, or the first Put of the next round would be refused.
    ASSERT_EQ(fs_->SetFileAttributes("A:\\rec", 0x20), kErrorSuccess);
  }
}

// MoveFileEx with MOVEFILE_REPLACE_EXISTING renames over hidden and system files, but
// not over a read-only one.
TEST_P(AttributeCase, MoveReplacesAnythingButAReadOnlyFile) {
  for (const std::uint32_t bits : {0x01u, 0x21u, 0x02u, 0x04u, 0x20u, 0x00u}) {
    SCOPED_TRACE(bits);
    ASSERT_EQ(Put("A:\\rec", "old"), kErrorSuccess);
    ASSERT_EQ(fs_->SetFileAttributes("A:\\rec", bits), kErrorSuccess);
    ASSERT_EQ(Put("A:\\new", "new"), kErrorSuccess);
    // Only read-only decides: 0x21 has it and is refused, while 0x02 and 0x04 pass here though Put
    // is refused on them.
    const WinError expected = (bits & kAttrReadOnly) != 0 ? kErrorAccessDenied : kErrorSuccess;
    EXPECT_EQ(fs_->MoveFileEx("A:\\new", "A:\\rec", kMoveFileReplaceExisting), expected);
    EXPECT_EQ(ReadHostFile(Host("rec")), expected == kErrorSuccess ? "new" : "old");
    // The target ends up with the moved file's attributes, not its own: a hidden rec, 0x02, comes
    // out with the archive bit alone.
    EXPECT_EQ(Attributes("A:\\rec"), expected == kErrorSuccess ? kAttrArchive : bits);
    ASSERT_EQ(fs_->SetFileAttributes("A:\\rec", 0x20), kErrorSuccess);
    // A refused move leaves A:\new in place, so it is removed before the next round. After a
    // successful move the name is gone and a delete would fail.
    if (expected != kErrorSuccess) {
      ASSERT_EQ(fs_->DeleteFile("A:\\new"), kErrorSuccess);
    }
  }
}

TEST_P(AttributeCase, ReadOnlyShowsInTheModesWriteBits) {
  ASSERT_EQ(Put("A:\\f", "1"), kErrorSuccess);
  ASSERT_EQ(fs_->SetFileAttributes("A:\\f", 0x01), kErrorSuccess);
  // Read-only must clear the write bit for owner, group and others alike, so that host programs
  // see it too.
  EXPECT_EQ(std::filesystem::status(Host("f")).permissions() & std::filesystem::perms::all &
                (std::filesystem::perms::owner_write | std::filesystem::perms::group_write |
                 std::filesystem::perms::others_write),
            std::filesystem::perms::none);
  ASSERT_EQ(fs_->SetFileAttributes("A:\\f", 0x20), kErrorSuccess);
  // Only the owner's write bit is required to return; the test leaves the group's and others'
  // open.
  EXPECT_NE(std::filesystem::status(Host("f")).permissions() & std::filesystem::perms::owner_write,
            std::filesystem::perms::none);
}

}  // namespace platform_tests
