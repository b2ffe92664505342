// The exam file system as prepare makes it in memory and writes it through one descriptor,
// read back by dosfstools, mtools and libblkid's blkid: on a "disk" file full of an old
// file system's bytes, whole and at a partition's offset.
#include "exam_disk/probes/fat_image.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Output {
  int status = -1;
  std::string text;
};

Output Shell(const std::string& command) {
  Output out;
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return out;
  std::array<char, 4096> buffer{};
  while (std::fgets(buffer.data(), buffer.size(), pipe) != nullptr) out.text += buffer.data();
  out.status = ::pclose(pipe);
  return out;
}

struct ImageCase {
  const char* what;
  std::uint64_t mib;
  std::uint64_t offset;  // bytes before the file system on the disk
  const char* fat;       // what mkfs.fat picks for that size
};

void PrintTo(const ImageCase& c, std::ostream* os) { *os << c.what; }

class ExamImage : public ::testing::TestWithParam<ImageCase> {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("exam-image-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    disk_ = (dir_ / "disk.img").string();
    // The old contents: every byte 0xA5 over the first 8 MiB (a partition table's place,
    // the new file system's start, some of its data area), with an ext4 magic at the
    // place where libblkid looks for one.
    const ImageCase& c = GetParam();
    fd_ = ::open(disk_.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd_, 0);
    ASSERT_EQ(::ftruncate(fd_, static_cast<off_t>(c.offset + (c.mib << 20))), 0);
    old_.assign(8 << 20, '\xA5');
    const std::size_t magic = c.offset + 1024 + 56;
    old_[magic] = '\x53';
    old_[magic + 1] = '\xEF';
    ASSERT_EQ(::pwrite(fd_, old_.data(), old_.size(), 0), static_cast<ssize_t>(old_.size()));
  }
  void TearDown() override {
    if (fd_ >= 0) ::close(fd_);
    fs::remove_all(dir_);
  }
  std::string Part() const { return disk_ + "@@" + std::to_string(GetParam().offset); }

  fs::path dir_;
  std::string disk_;
  int fd_ = -1;
  std::string old_;
};

TEST_P(ExamImage, IsACleanLabelledFileSystemWithSourceAndNothingOutsideItsPlace) {
  const ImageCase& c = GetParam();
  exam_disk::FatImageRequest request;
  request.bytes = c.mib << 20;
  request.hidden_sectors = c.offset / 512;
  request.geometry = std::make_pair(64u, 32u);
  exam_disk::ImageFailure failure;
  const std::optional<exam_disk::FatImage> image = exam_disk::MakeExamImage(request, failure);
  ASSERT_TRUE(image.has_value()) << failure.missing_program << failure.output;
  ASSERT_EQ(exam_disk::WriteImage(*image, fd_, c.offset, 512), 0);

  // The bytes before the file system (the partition table's place) are as they were.
  std::string before(c.offset, '\0');
  ASSERT_EQ(::pread(fd_, before.data(), before.size(), 0), static_cast<ssize_t>(before.size()));
  EXPECT_EQ(before, old_.substr(0, c.offset));
  // The hidden sectors in the boot sector name the partition's start.
  std::uint32_t hidden = 0;
  ASSERT_EQ(::pread(fd_, &hidden, 4, static_cast<off_t>(c.offset + 0x1C)), 4);
  EXPECT_EQ(hidden, c.offset / 512);

  const std::string region = (dir_ / "region.img").string();
  ASSERT_EQ(Shell("dd if=" + disk_ + " of=" + region +
                  " bs=1M skip=" + std::to_string(c.offset >> 20) + " status=none")
                .status,
            0);
  const Output fsck = Shell("fsck.fat -n " + region);
  EXPECT_EQ(fsck.status, 0) << fsck.text;
  // Only a FAT file system is seen there: the old ext4 magic is gone with the rest of the
  // file system's first sectors.
  EXPECT_EQ(Shell("blkid -p -o value -s TYPE " + region).text, "vfat\n");
  EXPECT_EQ(Shell("blkid -p -o value -s LABEL " + region).text, "EXAMDISK\n");
  EXPECT_EQ(Shell("blkid -p -o value -s VERSION " + region).text, std::string(c.fat) + "\n");
  const Output listing = Shell("MTOOLS_SKIP_CHECK=1 mdir -a -i " + Part() + " ::/");
  EXPECT_NE(listing.text.find("<DIR>     "), std::string::npos) << listing.text;
  EXPECT_NE(listing.text.find(" Source\n"), std::string::npos) << listing.text;
  const Output inside = Shell("MTOOLS_SKIP_CHECK=1 mdir -b -i " + Part() + " ::/Source");
  EXPECT_EQ(inside.status, 0) << inside.text;
  EXPECT_EQ(inside.text, "") << "A:\\Source is empty";
}

INSTANTIATE_TEST_SUITE_P(Layouts, ExamImage,
                         ::testing::Values(ImageCase{"Whole64MiB", 64, 0, "FAT16"},
                                           ImageCase{"Partition64MiB", 64, 1 << 20, "FAT16"},
                                           ImageCase{"Partition600MiB", 600, 1 << 20, "FAT32"}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST(ExamImageRequest, TooSmallForFatIsRefusedWithWhatMkfsSaid) {
  exam_disk::FatImageRequest request;
  request.bytes = 16 << 10;
  exam_disk::ImageFailure failure;
  EXPECT_FALSE(exam_disk::MakeExamImage(request, failure).has_value());
  EXPECT_EQ(failure.missing_program, "");
  EXPECT_NE(failure.output.find("mkfs.fat"), std::string::npos) << failure.output;
}

}  // namespace
