// What a plain Linux folder allows and FAT does not: symbolic links, special files, and
// names that differ only in case.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <chrono>
#include <functional>

#include "platform/file_services.h"
#include "test_support/drives.h"

namespace {

using namespace platform;
using test_support::Bytes;
using test_support::ReadHostFile;
using test_support::WriteHostFile;
namespace fs = std::filesystem;

// Each test sets up entries straight on the host, acts on them through fs_ with drive paths, then
// checks the host again. The order of the members matters: fs_ is built from drive_.path(), so
// drive_ has to come first, and it is destroyed after fs_.
class HostFolder : public testing::Test {
 protected:
  fs::path Host(std::string_view relative) const { return drive_.path() / relative; }

  test_support::TempDir drive_{"drive"};
  test_support::TempDir outside_{"outside"};
  std::unique_ptr<FileServices> fs_ = test_support::FileServicesOn(drive_.path());
};

// Reads the stored attribute value straight from the host, past the services. Any getxattr failure
// gives "(none)", so a missing attribute and a value over 64 bytes look alike. getxattr follows
// symbolic links, which is why the tests pass the file outside the drive and not the link.
std::string StoredXattr(const fs::path& file) {
  char value[64];
  const ssize_t n = getxattr(file.c_str(), "user.DOSATTRIB", value, sizeof value);
  return n < 0 ? std::string("(none)") : std::string(value, static_cast<std::size_t>(n));
}

TEST_F(HostFolder, ALinkInPlaceOfAFileIsFoundButNeverWrittenThrough) {
  const fs::path target = outside_.path() / "target";
  WriteHostFile(target, "precious");
  // Kept for the comparison at the end, because a chmod on the link's path would change the
  // target.
  const fs::perms perms_before = fs::status(target).permissions();
  fs::create_symlink(target, Host("RUN.TAG"));
  // This target does not exist, so a create that followed the link would make a new file outside
  // the drive.
  fs::create_symlink(outside_.path() / "not-yet", Host("dangling"));

  // The second spelling reaches the same link by ignoring case. The passes share their entries, so
  // no call in the loop may remove or rename a link.
  for (const char* path : {"A:\\RUN.TAG", "A:\\run.tag", "A:\\dangling"}) {
    SCOPED_TRACE(path);
    std::uint32_t bits = 0;
    ASSERT_EQ(fs_->FindFile(path, bits), kErrorSuccess);
    EXPECT_EQ(bits & kAttrDirectory, 0u);
    ASSERT_EQ(fs_->GetFileAttributes(path, bits), kErrorSuccess);
    EXPECT_EQ(bits, kAttrArchive);
    FileHandle handle = kInvalidFileHandle;
    EXPECT_EQ(fs_->CreateFile(path, FileAccess::kWrite, Disposition::kCreateAlways, handle),
              kErrorAccessDenied);
    EXPECT_EQ(fs_->CreateFile(path, FileAccess::kReadWrite, Disposition::kCreateAlways, handle),
              kErrorAccessDenied);
    EXPECT_EQ(fs_->SetFileAttributes(path, 0x07), kErrorAccessDenied);
    // The name itself is taken, even where the link leads nowhere.
    EXPECT_EQ(fs_->CreateDirectory(path), kErrorAlreadyExists);
    EXPECT_EQ(fs_->MoveFileEx(path, "A:\\moved", 0), kErrorAccessDenied);
    std::string bytes;
    EXPECT_EQ(fs_->ReadWholeFile(path, 1024, bytes), kErrorAccessDenied);
    EntryFacts facts;
    // The attribute bits are those of an ordinary file, so it takes DescribeEntry to tell the link
    // apart.
    ASSERT_EQ(fs_->DescribeEntry(path, facts), kErrorSuccess);
    EXPECT_EQ(facts.kind, EntryKind::kSymbolicLink);
  }
  // The source is a plain file and replacing is allowed, so the refusal can only come from the
  // link at the destination.
  WriteHostFile(Host("new"), "new");
  EXPECT_EQ(fs_->MoveFileEx("A:\\new", "A:\\RUN.TAG", kMoveFileReplaceExisting),
            kErrorAccessDenied);
  EXPECT_EQ(ReadHostFile(target), "precious");
  EXPECT_EQ(StoredXattr(target), "(none)");
  EXPECT_EQ(fs::status(target).permissions(), perms_before);
  EXPECT_FALSE(fs::exists(fs::symlink_status(outside_.path() / "not-yet")));

  // Deleting removes the link itself, never what it names.
  EXPECT_EQ(fs_->DeleteFile("A:\\RUN.TAG"), kErrorSuccess);
  // symlink_status looks at the name itself, whereas a plain exists would answer for the target.
  EXPECT_FALSE(fs::exists(fs::symlink_status(Host("RUN.TAG"))));
  EXPECT_EQ(ReadHostFile(target), "precious");
}

// A regular file with another name, which may be outside the drive: it exists like any
// file, but nothing is written, replaced, re-attributed, deleted or read through it.
TEST_F(HostFolder, AFileWithAnotherNameIsTreatedAsALink) {
  const fs::path target = outside_.path() / "target";
  WriteHostFile(target, "precious");
  // The target is read-only on the host, yet the attributes expected below are the archive bit
  // alone.
  fs::permissions(target, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const auto before = test_support::HostFileStateOf(target);
  // A hard link cannot cross file systems, so both temporary folders must lie on the same one, or
  // this throws.
  fs::create_hard_link(target, Host("RUN.TAG"));
  WriteHostFile(Host("new"), "new");

  std::uint32_t bits = 0;
  ASSERT_EQ(fs_->FindFile("A:\\run.tag", bits), kErrorSuccess);
  EXPECT_EQ(bits, kAttrArchive);
  ASSERT_EQ(fs_->GetFileAttributes("A:\\RUN.TAG", bits), kErrorSuccess);
  EXPECT_EQ(bits, kAttrArchive);
  FileHandle handle = kInvalidFileHandle;
  std::string bytes;
  EntryFacts facts;
  // The rows run in order on one drive and share handle and bytes. Each relies on the earlier ones
  // having changed nothing: "move away" still needs RUN.TAG to be there after "delete".
  const struct {
    const char* what;
    std::function<WinError()> call;
    WinError expected;
  } cases[] = {
      {"replace",
       [&] {
         return fs_->CreateFile("A:\\RUN.TAG", FileAccess::kWrite, Disposition::kCreateAlways,
                                handle);
       },
       kErrorAccessDenied},
      {"create new",
       [&] {
         // Here the taken name decides the answer, so the error is that the file exists and not
         // that access is denied.
         return fs_->CreateFile("A:\\RUN.TAG", FileAccess::kWrite, Disposition::kCreateNew, handle);
       },
       kErrorFileExists},
      {"set", [&] { return fs_->SetFileAttributes("A:\\RUN.TAG", 0x20); }, kErrorAccessDenied},
      {"delete", [&] { return fs_->DeleteFile("A:\\RUN.TAG"); }, kErrorAccessDenied},
      {"move over",
       [&] { return fs_->MoveFileEx("A:\\new", "A:\\RUN.TAG", kMoveFileReplaceExisting); },
       kErrorAccessDenied},
      {"move away", [&] { return fs_->MoveFileEx("A:\\RUN.TAG", "A:\\away", 0); },
       kErrorAccessDenied},
      {"read", [&] { return fs_->ReadWholeFile("A:\\RUN.TAG", 1024, bytes); }, kErrorAccessDenied},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.call(), c.expected) << c.what;
  }
  // The refused read must not hand over any of the content.
  EXPECT_EQ(bytes, "");
  ASSERT_EQ(fs_->DescribeEntry("A:\\RUN.TAG", facts), kErrorSuccess);
  EXPECT_EQ(facts.kind, EntryKind::kLinkedFile);
  EXPECT_EQ(test_support::HostFileStateOf(target), before);
  // The refused move must leave its source where it was.
  EXPECT_EQ(ReadHostFile(Host("new")), "new");
}

TEST_F(HostFolder, ALinkInPlaceOfAFolderIsNeverEntered) {
  // The file really exists behind the link, so a lookup that followed the link would succeed
  // instead of being denied.
  WriteHostFile(outside_.path() / "test20.nam", "outside");
  fs::create_symlink(outside_.path(), Host("Source"));

  std::uint32_t bits = 0;
  ASSERT_EQ(fs_->FindFile("A:\\Source", bits), kErrorSuccess);
  EXPECT_EQ(bits & kAttrDirectory, 0u);  // a folder test on it fails
  FileHandle handle = kInvalidFileHandle;
  // There is no column for the expected error, since even the two lookups must be denied. "find
  // inside" spells the folder in lower case, so that matching without case gives no way in either.
  const struct {
    const char* what;
    std::function<WinError()> call;
  } cases[] = {
      {"attributes inside", [&] { return fs_->GetFileAttributes("A:\\Source\\test20.nam", bits); }},
      {"find inside", [&] { return fs_->FindFile("A:\\source\\test20.nam", bits); }},
      {"create inside",
       [&] {
         return fs_->CreateFile("A:\\Source\\new", FileAccess::kWrite, Disposition::kCreateAlways,
                                handle);
       }},
      {"replace inside",
       [&] {
         return fs_->CreateFile("A:\\Source\\test20.nam", FileAccess::kWrite,
                                Disposition::kCreateAlways, handle);
       }},
      {"folder inside", [&] { return fs_->CreateDirectory("A:\\Source\\sub"); }},
      {"set inside", [&] { return fs_->SetFileAttributes("A:\\Source\\test20.nam", 7); }},
      {"delete inside", [&] { return fs_->DeleteFile("A:\\Source\\test20.nam"); }},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.call(), kErrorAccessDenied) << c.what;
  }
  EXPECT_EQ(ReadHostFile(outside_.path() / "test20.nam"), "outside");
  // One entry means that neither "new" nor "sub" was made behind the link.
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(outside_.path())) ++entries;
  EXPECT_EQ(entries, 1u);
  EXPECT_EQ(StoredXattr(outside_.path() / "test20.nam"), "(none)");
}

// The first folder is real and the link comes second, so checking only the first part of the path
// would not be enough.
TEST_F(HostFolder, ALinkDeeperOnThePathIsNeverEnteredEither) {
  fs::create_directory(Host("Source"));
  fs::create_symlink(outside_.path(), Host("Source/deeper"));
  FileHandle handle = kInvalidFileHandle;
  EXPECT_EQ(fs_->CreateFile("A:\\Source\\deeper\\x", FileAccess::kWrite, Disposition::kCreateAlways,
                            handle),
            kErrorAccessDenied);
  EXPECT_TRUE(fs::is_empty(outside_.path()));
}

TEST_F(HostFolder, AFifoIsAnEntryThatNeitherBlocksNorIsOpened) {
  ASSERT_EQ(mkfifo(Host("RUN.TAG").c_str(), 0644), 0);
  // Opening a fifo for writing normally waits for a reader, and there is none here.
  const auto start = std::chrono::steady_clock::now();
  std::uint32_t bits = 0;
  ASSERT_EQ(fs_->GetFileAttributes("A:\\RUN.TAG", bits), kErrorSuccess);
  EXPECT_EQ(bits, kAttrArchive);
  FileHandle handle = kInvalidFileHandle;
  EXPECT_EQ(fs_->CreateFile("A:\\RUN.TAG", FileAccess::kWrite, Disposition::kCreateAlways, handle),
            kErrorAccessDenied);
  EXPECT_EQ(fs_->SetFileAttributes("A:\\RUN.TAG", 7), kErrorAccessDenied);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  // Removing the name needs no opening, so this works although writing and setting attributes were
  // refused.
  EXPECT_EQ(fs_->DeleteFile("A:\\RUN.TAG"), kErrorSuccess);
}

// Needs a host file system that tells case apart, or the pairs of names below would collide.
TEST_F(HostFolder, AnExactNameWinsOverOnesThatDifferInCase) {
  WriteHostFile(Host("run.tag"), "lower");
  WriteHostFile(Host("RUN.TAG"), "upper");
  fs::create_directory(Host("SOURCE"));
  fs::create_directory(Host("source"));
  WriteHostFile(Host("source/x"), "in lower");

  FileHandle handle = kInvalidFileHandle;
  // kCreateAlways empties the file it picks, so the contents show which was chosen: "lower" must
  // go and "upper" must stay.
  ASSERT_EQ(fs_->CreateFile("A:\\run.tag", FileAccess::kWrite, Disposition::kCreateAlways, handle),
            kErrorSuccess);
  ASSERT_EQ(fs_->CloseHandle(handle), kErrorSuccess);
  EXPECT_EQ(ReadHostFile(Host("run.tag")), "");
  EXPECT_EQ(ReadHostFile(Host("RUN.TAG")), "upper");

  std::uint32_t bits = 0;
  EXPECT_EQ(fs_->FindFile("A:\\source\\x", bits), kErrorSuccess);
  // Only "source" holds x. The exact match on "SOURCE" is final, with no second try in the other
  // folder.
  EXPECT_EQ(fs_->FindFile("A:\\SOURCE\\x", bits), kErrorFileNotFound);
  // No exact name: of several, the first in byte order ("SOURCE" < "source").
  EXPECT_EQ(fs_->FindFile("A:\\Source\\x", bits), kErrorFileNotFound);
  // Neither file has this exact spelling. 'R' (0x52) sorts before 'r' (0x72), so RUN.TAG is the
  // one deleted.
  EXPECT_EQ(fs_->DeleteFile("A:\\Run.Tag"), kErrorSuccess);
  EXPECT_FALSE(fs::exists(Host("RUN.TAG")));
  EXPECT_TRUE(fs::exists(Host("run.tag")));
}

}  // namespace
