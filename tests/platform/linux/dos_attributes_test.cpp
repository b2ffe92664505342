// How DOS attributes are kept where FAT is absent: Samba's user.DOSATTRIB, and file
// systems without extended attributes.

#include "platform/dos_attributes.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/file_services.h"
#include "test_support/drives.h"

namespace {

using namespace platform;
using test_support::WriteHostFile;
namespace fs = std::filesystem;

// The ints go through the iterator constructor, which converts each to a byte, so a value above
// 255 would wrap silently (0x123 becomes 0x23) instead of failing to compile.
std::vector<unsigned char> Blob(std::initializer_list<int> bytes) {
  return std::vector<unsigned char>(bytes.begin(), bytes.end());
}

// Copies exactly the bytes of the view. A plain literal ends at its first NUL, so Text("0x22") is
// 4 bytes; to carry a NUL the caller gives the length, as in string_view("0x27\0", 5).
std::vector<unsigned char> Text(std::string_view text) {
  return std::vector<unsigned char>(text.begin(), text.end());
}

// An expected nullopt means that the value yields no attributes at all, which is a different
// result from attributes of 0.
struct BlobCase {
  const char* what;
  std::vector<unsigned char> value;
  std::optional<std::uint32_t> expected;
};

// Samba's binary values: hex text (often empty), version, level = version, then the
// info of that version at 4-byte alignment.
const BlobCase kBlobs[] = {
    {"hex text with its NUL", Text(std::string_view("0x27\0", 5)), 0x27},
    {"hex text without a NUL", Text("0x22"), 0x22},
    {"upper-case hex", Text(std::string_view("0X2A\0", 5)), 0x2A},
    {"v1: attrib first", Blob({0, 0, 1, 0, 1, 0, 0, 0, 0x23, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
     0x23},
    {"v2: flags, attrib", Blob({0, 0, 2, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0x21, 0, 0, 0}), 0x21},
    {"v3 with valid attrib",
     Blob({0, 0, 3, 0, 3, 0, 0, 0, 0x01, 0, 0, 0, 0x26, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), 0x26},
    {"v3 attrib not valid", Blob({0, 0, 3, 0, 3, 0, 0, 0, 0x10, 0, 0, 0, 0x26, 0, 0, 0}),
     std::nullopt},
    {"v4, attrib and create time valid",
     Blob({0, 0, 4, 0, 4, 0, 0, 0, 0x11, 0, 0, 0, 0x20, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8}), 0x20},
    {"v5 behind its hex text",
     Blob({'0', 'x', '2', '2', 0, 0, 5, 0, 5, 0, 0, 0, 0x01, 0, 0, 0, 0x03, 0, 0, 0}), 0x03},
    {"v4 behind a short hex text", Blob({'0', 'x', '7', 0, 4, 0, 4, 0, 1, 0, 0, 0, 0x07, 0, 0, 0}),
     0x07},
    {"level differs from version, hex text kept",
     Blob({'0', 'x', '2', '0', 0, 0, 3, 0, 4, 0, 0, 0, 1, 0, 0, 0, 7, 0, 0, 0}), 0x20},
    {"unknown version", Blob({0, 0, 9, 0, 9, 0, 0, 0, 1, 0, 0, 0, 7, 0, 0, 0}), std::nullopt},
    {"cut short", Blob({0, 0, 3, 0, 3, 0, 0, 0, 1, 0}), std::nullopt},
    {"empty", Blob({}), std::nullopt},
    {"not hex", Text("hello"), std::nullopt},
    {"no digits", Text("0x"), std::nullopt},
};

TEST(DosAttribValue, ReadsSambasTextAndBinaryForms) {
  for (const BlobCase& c : kBlobs) {
    // Compares optionals: both must be empty, or both hold the same number, so a parser answering
    // 0 for a damaged value fails here.
    EXPECT_EQ(ParseDosAttrib(c.value), c.expected) << c.what;
  }
  // The length is given because a std::string built from the bare literal would stop before the
  // NUL that belongs to the stored form. Digits are not padded: 0 gives "0x0" and its NUL, 4
  // bytes.
  EXPECT_EQ(FormatDosAttrib(0x27), std::string("0x27\0", 5));
  EXPECT_EQ(FormatDosAttrib(0), std::string("0x0\0", 4));
}

// Reads the attribute straight from the host, past the file services, so a test sees the stored
// bytes and not their interpretation. Any failure gives "(none)", a value longer than 64 bytes
// included.
std::string StoredXattr(const fs::path& file) {
  char value[64];
  const ssize_t n = getxattr(file.c_str(), kDosAttribXattr, value, sizeof value);
  return n < 0 ? std::string("(none)") : std::string(value, static_cast<std::size_t>(n));
}

// Flags of 0 create the attribute or replace one already there. A failed ASSERT leaves only this
// helper; the calling test records the failure and runs on.
void Plant(const fs::path& file, const std::vector<unsigned char>& value) {
  ASSERT_EQ(setxattr(file.c_str(), kDosAttribXattr, value.data(), value.size(), 0), 0);
}

TEST(DosAttribOnDisk, WrittenAsHexTextAndReadFromWhatSambaLeft) {
  test_support::TempDir drive;
  auto fs = test_support::FileServicesOn(drive.path());
  WriteHostFile(drive.path() / "f", "1");
  ASSERT_EQ(fs->SetFileAttributes("A:\\f", 0x27), kErrorSuccess);
  EXPECT_EQ(StoredXattr(drive.path() / "f"), std::string("0x27\0", 5));
  ASSERT_EQ(fs->CreateDirectory("A:\\d"), kErrorSuccess);
  ASSERT_EQ(fs->SetFileAttributes("A:\\d", 0x02), kErrorSuccess);
  // The caller asked for 0x02; the folder's own bit is added before storing: 0x02 | 0x10 = 0x12.
  EXPECT_EQ(StoredXattr(drive.path() / "d"), std::string("0x12\0", 5));

  // Planted by another writer: the directory bit follows the file type, not the value.
  const struct {
    const char* name;
    bool folder;
    // The first row borrows the "v3 with valid attrib" blob by its index in kBlobs, so inserting a
    // case before that one changes what is planted here.
    std::vector<unsigned char> value;
    std::uint32_t expected;
  } planted[] = {
      {"v3", false, kBlobs[5].value, 0x26},
      {"claims-folder", false, Text(std::string_view("0x10\0", 5)), 0x00},
      {"folder-without-bit", true, Text(std::string_view("0x2\0", 4)), 0x12},
      {"unreadable", false, Text("junk"), 0x20},
      {"unreadable-folder", true, Text("junk"), 0x10},
  };
  for (const auto& p : planted) {
    SCOPED_TRACE(p.name);
    const fs::path host = drive.path() / p.name;
    if (p.folder) {
      fs::create_directory(host);
    } else {
      WriteHostFile(host, "");
    }
    Plant(host, p.value);
    std::uint32_t bits = 0;
    ASSERT_EQ(fs->GetFileAttributes(std::string("A:\\") + p.name, bits), kErrorSuccess);
    // A file claiming 0x10 reads as 0x00, and a folder storing 0x2 reads as 0x12. An unparsable
    // value counts as none: 0x20 for a file, 0x10 for a folder.
    EXPECT_EQ(bits, p.expected);
  }
}

TEST(DosAttribOnDisk, ANonOwnerWriteModeReadsAsReadOnly) {
  test_support::TempDir drive;
  auto fs = test_support::FileServicesOn(drive.path());
  WriteHostFile(drive.path() / "f", "1");
  // Replaces the whole mode, leaving no write bit for anyone. No attribute is stored, so read-only
  // can come only from the mode.
  fs::permissions(drive.path() / "f", fs::perms::owner_read | fs::perms::group_read);
  std::uint32_t bits = 0;
  ASSERT_EQ(fs->GetFileAttributes("A:\\f", bits), kErrorSuccess);
  EXPECT_EQ(bits, kAttrArchive | kAttrReadOnly);
  // Linux itself would allow this unlink, which depends on the folder's rights and not the file's;
  // the refusal has to come from the services.
  EXPECT_EQ(fs->DeleteFile("A:\\f"), kErrorAccessDenied);
  EXPECT_TRUE(fs::exists(drive.path() / "f"));
}

// As the file's owner, not root, whose rights hide a user's: the run tag's bits are set
// and cleared again and the tag deleted, though a user's extended attribute needs the
// right to write the file, which read-only takes away.
TEST(DosAttribOnDisk, AnOwnerWhoIsNotRootSetsAndClearsReadOnly) {
  constexpr uid_t kNobody = 65534;
  test_support::TempDir drive;
  // Needs root. The child must own the folder to create and delete entries in it.
  ASSERT_EQ(chown(drive.path().c_str(), kNobody, kNobody), 0);
  // Giving up root cannot be undone, so it happens in a child and the test process keeps its
  // rights.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  // The child reports by exit code, since a gtest failure recorded in its memory would never reach
  // the parent. It leaves through _exit, which runs no destructors, so the drive folder stays the
  // parent's to clean up.
  if (child == 0) {
    // The group goes first: once the user ID is no longer root, changing the group would be
    // refused. Setting real, effective and saved IDs leaves no way back to root.
    if (setresgid(kNobody, kNobody, kNobody) != 0 || setresuid(kNobody, kNobody, kNobody) != 0) {
      _exit(10);
    }
    auto fs = test_support::FileServicesOn(drive.path());
    FileHandle handle = kInvalidFileHandle;
    if (fs->CreateFile("A:\\RUN.TAG", FileAccess::kWrite, Disposition::kCreateNew, handle) !=
            kErrorSuccess ||
        fs->CloseHandle(handle) != kErrorSuccess) {
      _exit(11);
    }
    std::uint32_t bits = 0;
    if (fs->SetFileAttributes("A:\\RUN.TAG", 0x07) != kErrorSuccess ||
        fs->GetFileAttributes("A:\\RUN.TAG", bits) != kErrorSuccess || bits != 0x07) {
      _exit(12);
    }
    if (fs->SetFileAttributes("A:\\RUN.TAG", 0x20) != kErrorSuccess) _exit(13);
    _exit(fs->DeleteFile("A:\\RUN.TAG") == kErrorSuccess ? 0 : 14);
  }
  // This is the raw wait status, and the failure message prints it so: exit code 12 shows as 12 *
  // 256 = 3072.
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // 12: setting failed, 13: clearing failed, 14: the delete was refused.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
  EXPECT_FALSE(fs::exists(drive.path() / "RUN.TAG"));
}

// Expectations on a drive whose file system has no extended attributes.
void ExpectNoAttributeStorage(FileServices& fs, const fs::path& root) {
  FileHandle handle = kInvalidFileHandle;
  ASSERT_EQ(fs.CreateFile("A:\\RUN.TAG", FileAccess::kWrite, Disposition::kCreateAlways, handle),
            kErrorSuccess);
  ASSERT_EQ(fs.CloseHandle(handle), kErrorSuccess);
  ASSERT_EQ(fs.CreateDirectory("A:\\Source"), kErrorSuccess);
  // Kept to show below that a refused SetFileAttributes changes nothing, not even the write bits
  // of the mode.
  const auto mode_before = fs::status(root / "RUN.TAG").permissions();

  EXPECT_EQ(fs.SetFileAttributes("A:\\RUN.TAG", 0x07), kErrorNotSupported);
  EXPECT_EQ(fs.SetFileAttributes("A:\\Source", 0x02), kErrorNotSupported);
  std::uint32_t bits = 0;
  ASSERT_EQ(fs.GetFileAttributes("A:\\RUN.TAG", bits), kErrorSuccess);
  EXPECT_EQ(bits, kAttrArchive);
  ASSERT_EQ(fs.GetFileAttributes("A:\\Source", bits), kErrorSuccess);
  EXPECT_EQ(bits, kAttrDirectory);
  EXPECT_EQ(fs::status(root / "RUN.TAG").permissions(), mode_before);
  // Still the ordinary file the run tag's removal expects.
  EXPECT_EQ(fs.SetFileAttributes("A:\\RUN.TAG", 0x20), kErrorNotSupported);
  EXPECT_EQ(fs.DeleteFile("A:\\RUN.TAG"), kErrorSuccess);
}

TEST(NoExtendedAttributes, FilesReadAsArchiveAndSettingFails) {
  auto mount = test_support::ScratchMount::Ramfs();
  auto fs = test_support::FileServicesOn(mount->path());
  ExpectNoAttributeStorage(*fs, mount->path());
}

TEST(TmpfsAttributes, FollowWhatTheKernelSupports) {
  auto mount = test_support::ScratchMount::Tmpfs(1 << 20);
  auto fs = test_support::FileServicesOn(mount->path());
  const fs::path probe = mount->path() / "probe";
  WriteHostFile(probe, "");
  // Success means yes and "not supported" means no. Any other error is reported as a failure, and
  // the comma operator then yields true, so the test goes on with the branch that expects
  // attributes.
  const bool kernel_has_tmpfs_xattrs =
      setxattr(probe.c_str(), "user.probe", "1", 1, 0) == 0 ||
      (errno != EOPNOTSUPP && errno != ENOTSUP && (ADD_FAILURE() << "setxattr: " << errno, true));
  fs::remove(probe);
  RecordProperty("tmpfs_user_xattrs", kernel_has_tmpfs_xattrs ? "yes" : "no");
  if (!kernel_has_tmpfs_xattrs) {
    ExpectNoAttributeStorage(*fs, mount->path());
    return;
  }
  FileHandle handle = kInvalidFileHandle;
  ASSERT_EQ(fs->CreateFile("A:\\RUN.TAG", FileAccess::kWrite, Disposition::kCreateAlways, handle),
            kErrorSuccess);
  ASSERT_EQ(fs->CloseHandle(handle), kErrorSuccess);
  ASSERT_EQ(fs->SetFileAttributes("A:\\RUN.TAG", 0x07), kErrorSuccess);
  // 0x07 is stored without a leading zero: "0x7" and its NUL, 4 bytes.
  EXPECT_EQ(StoredXattr(mount->path() / "RUN.TAG"), std::string("0x7\0", 4));
  std::uint32_t bits = 0;
  ASSERT_EQ(fs->GetFileAttributes("A:\\RUN.TAG", bits), kErrorSuccess);
  EXPECT_EQ(bits, 0x07u);
  // Read-only blocks the delete until the attributes are set to 0x20, after which the same call
  // succeeds.
  EXPECT_EQ(fs->DeleteFile("A:\\RUN.TAG"), kErrorAccessDenied);
  ASSERT_EQ(fs->SetFileAttributes("A:\\RUN.TAG", 0x20), kErrorSuccess);
  EXPECT_EQ(fs->DeleteFile("A:\\RUN.TAG"), kErrorSuccess);
}

}  // namespace
