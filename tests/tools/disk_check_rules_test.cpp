// What check and prepare decide from what they read: mountinfo lines and mount options,
// FAT boot sectors and fsck.fat's reports (both from real dosfstools runs on images made
// here), which problems keep a disk from being ready and what mends them, and which
// devices prepare refuses.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "exam_disk/commands/check_report.h"
#include "exam_disk/rules/fat_boot.h"
#include "exam_disk/rules/fsck_report.h"
#include "exam_disk/rules/mount_table.h"
#include "exam_disk/rules/readiness.h"
#include "exam_disk/rules/stick_rules.h"
#include "test_support/drives.h"

namespace {

namespace fs = std::filesystem;
using exam_disk::FatKind;
using exam_disk::FsckVerdict;
using exam_disk::Problem;
using exam_disk::Refusal;

// --- mountinfo ---------------------------------------------------------------------

TEST(MountInfo, ReadsAVfatLineWithOptionalFieldsAndEscapes) {
  // The kernel writes a space in a path as the octal escape \040, which has to come back as a
  // space. The optional fields vary in number, so the lone dash is what marks where the file
  // system type begins.
  const auto entry = exam_disk::ParseMountInfoLine(
      "36 29 8:17 / /media/exam\\040disk rw,nosuid,nodev,noexec,relatime shared:1 master:2 - "
      "vfat /dev/sdb1 rw,uid=1000,gid=1000,fmask=0022,dmask=0022,codepage=437,"
      "iocharset=ascii,shortname=mixed,utf8,flush,errors=remount-ro");
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->major, 8u);
  EXPECT_EQ(entry->minor, 17u);
  EXPECT_EQ(entry->mount_point, "/media/exam disk");
  EXPECT_EQ(entry->fs_type, "vfat");
  EXPECT_EQ(entry->source, "/dev/sdb1");
  const exam_disk::FatMountOptions o = exam_disk::ReadFatMountOptions(*entry);
  EXPECT_TRUE(o.utf8);
  EXPECT_FALSE(o.iocharset_utf8);
  EXPECT_FALSE(o.read_only);
  EXPECT_FALSE(o.fs_read_only);
  EXPECT_EQ(o.uid, 1000u);
  // The mask is octal text: "0022" must give 022, which is 18, and not the decimal 22.
  EXPECT_EQ(o.fmask, 022u);
}

TEST(MountInfo, RefusesLinesNotInItsForm) {
  // In turn: nothing at all, no dash, no source and options after the type, and a device number
  // that is not numeric.
  for (const char* line : {"", "36 29 8:17 / /mnt rw", "36 29 8:17 / /mnt rw - vfat",
                           "36 29 eight / /mnt rw - vfat /dev/sdb1 rw"}) {
    EXPECT_FALSE(exam_disk::ParseMountInfoLine(line)) << line;
  }
}

TEST(MountInfo, TheLastMountAtAFolderIsTheOneSeen) {
  // Mount 22 has mount 20 as its parent, so it lies on top of the tmpfs at the same folder and
  // hides it. The line for /media/floppy01 catches a lookup that compares only the beginning of a
  // path.
  const auto mounts = exam_disk::ParseMountInfo(
      "20 1 0:5 / /media/floppy0 rw - tmpfs tmpfs rw\n"
      "21 1 8:1 / /media/floppy01 rw - vfat /dev/sda1 rw\n"
      "22 20 8:17 / /media/floppy0 rw - vfat /dev/sdb1 rw,utf8\n"
      "23 1 254:0 /media/exam /mnt/bind rw - ext4 /dev/vda rw\n");
  const auto seen = exam_disk::MountAt(mounts, "/media/floppy0");
  // Stops here when nothing was found, because the next line dereferences the result.
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->source, "/dev/sdb1");
  EXPECT_FALSE(exam_disk::MountAt(mounts, "/media"));
  // A bind mount's root field names no mount point.
  EXPECT_FALSE(exam_disk::MountAt(mounts, "/media/exam"));
  EXPECT_TRUE(exam_disk::MountAt(mounts, "/mnt/bind"));
}

struct OptionsCase {
  // Options from before the dash, which belong to this one mount; super holds those after the
  // source, which belong to the file system. Both fields can say ro or rw, and they need not
  // agree.
  const char* per_mount;
  const char* super;
  // The cases set these by position, so a new flag needs a value at the same place in every row.
  bool read_only, fs_read_only, utf8, iocharset_utf8, quiet, sys_immutable;
  unsigned uid;
};

class FatOptions : public ::testing::TestWithParam<OptionsCase> {};

TEST_P(FatOptions, AreReadFromTheRightField) {
  const OptionsCase& c = GetParam();
  // Builds a full mountinfo line around the two fields, for example "1 1 8:1 / /m rw - vfat
  // /dev/sda1 rw,uid=1000,iocharset=utf8".
  const std::string line =
      std::string("1 1 8:1 / /m ") + c.per_mount + " - vfat /dev/sda1 " + c.super;
  const auto entry = exam_disk::ParseMountInfoLine(line);
  ASSERT_TRUE(entry) << line;
  const exam_disk::FatMountOptions o = exam_disk::ReadFatMountOptions(*entry);
  EXPECT_EQ(o.read_only, c.read_only) << line;
  EXPECT_EQ(o.fs_read_only, c.fs_read_only) << line;
  EXPECT_EQ(o.utf8, c.utf8) << line;
  EXPECT_EQ(o.iocharset_utf8, c.iocharset_utf8) << line;
  EXPECT_EQ(o.quiet, c.quiet) << line;
  EXPECT_EQ(o.sys_immutable, c.sys_immutable) << line;
  EXPECT_EQ(o.uid, c.uid) << line;
}

// read_only follows the field before the dash and fs_read_only the one after it, so "rw,relatime"
// with "ro,utf8,errors=remount-ro" gives false and true. An absent uid reads as 0.
INSTANTIATE_TEST_SUITE_P(Lines, FatOptions,
                         ::testing::Values(
                             // Mounted by root without uid=: the kernel leaves uid out.
                             OptionsCase{"rw", "rw,fmask=0022,iocharset=ascii,utf8", false, false,
                                         true, false, false, false, 0},
                             OptionsCase{"rw", "rw,uid=1000,iocharset=utf8", false, false, false,
                                         true, false, false, 1000},
                             // Mounted read-only, or made read-only by the kernel after errors.
                             OptionsCase{"ro,relatime", "ro,utf8", true, true, true, false, false,
                                         false, 0},
                             OptionsCase{"rw,relatime", "ro,utf8,errors=remount-ro", false, true,
                                         true, false, false, false, 0},
                             OptionsCase{"rw", "rw,quiet,sys_immutable,uid=7,utf8", false, false,
                                         true, false, true, true, 7},
                             // "utf8" as a word inside another option is not the option.
                             OptionsCase{"rw", "rw,iocharset=iso8859-1,codepage=utf8x", false,
                                         false, false, false, false, false, 0}));

// --- boot sectors and fsck.fat, from real images ---------------------------------------

class FatImages : public ::testing::Test {
 protected:
  // Runs a shell command line made of fixed text and this test's own paths.
  static void Run(const std::string& command) {
    // A failed ASSERT returns from this function only, and the calling test goes on. The status is
    // 0 only if the shell ran and the command succeeded, so a missing mkfs.fat or mcopy shows up
    // here.
    ASSERT_EQ(std::system((command + " >/dev/null 2>&1").c_str()), 0) << command;
  }
  // A new image of that many KiB, made by mkfs.fat with the options given.
  fs::path Image(const std::string& name, const std::string& mkfs_args, int kib = 1440) {
    const fs::path image = dir_.path() / name;
    // The option -C makes mkfs.fat create the file itself, with the size given last in blocks of
    // 1024 bytes.
    Run("mkfs.fat " + mkfs_args + " -C " + image.string() + " " + std::to_string(kib));
    return image;
  }
  // The image's boot sector.
  static std::vector<std::uint8_t> Bytes(const fs::path& image) {
    std::vector<std::uint8_t> sector(512);
    std::ifstream in(image, std::ios::binary);
    in.read(reinterpret_cast<char*>(sector.data()), static_cast<std::streamsize>(sector.size()));
    // A file shorter than 512 bytes sets the stream's fail bit and is caught here. It is an EXPECT
    // because ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(in) << image;
    return sector;
  }
  // Overwrites bytes in place, counted from the start of the image. Opening for both input and
  // output keeps the rest of the file; output alone would truncate it.
  static void Poke(const fs::path& image, std::size_t offset, std::vector<std::uint8_t> bytes) {
    std::fstream io(image, std::ios::binary | std::ios::in | std::ios::out);
    io.seekp(static_cast<std::streamoff>(offset));
    io.write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  }
  // The option -n keeps fsck.fat from changing the image, so the damage stays as it was made.
  // LC_ALL=C keeps the messages untranslated, as the classifier works on their text, and stderr is
  // merged in so that failures to open are seen too.
  static exam_disk::FsckReport Fsck(const fs::path& image) {
    std::string output;
    FILE* pipe = ::popen(("LC_ALL=C fsck.fat -n " + image.string() + " 2>&1").c_str(), "r");
    EXPECT_NE(pipe, nullptr);
    std::array<char, 512> buffer{};
    // A line longer than the buffer arrives in pieces, and appending them as they come restores
    // it.
    while (pipe != nullptr && std::fgets(buffer.data(), buffer.size(), pipe) != nullptr) {
      output += buffer.data();
    }
    const int status = pipe != nullptr ? ::pclose(pipe) : -1;
    // Only a normal exit has a code to pass on. A signal or a pipe that never opened becomes -1,
    // which the classifier reports as kFailed.
    return exam_disk::ClassifyFsckOutput(WIFEXITED(status) ? WEXITSTATUS(status) : -1, output);
  }
  // Two files on a floppy: F.TXT in cluster 2, G.TXT in cluster 3.
  fs::path FloppyWithTwoFiles() {
    // A freshly made image has its clusters free from number 2 on, and each six-byte file takes
    // one, so the order of the two copies decides which file gets which cluster. The tests that
    // damage this image by offset depend on it.
    const fs::path image = Image("two-files.img", "-n EXAMDISK");
    const fs::path text = dir_.path() / "f.txt";
    test_support::WriteHostFile(text, "hello\n");
    Run("mcopy -i " + image.string() + " " + text.string() + " ::/F.TXT");
    Run("mcopy -i " + image.string() + " " + text.string() + " ::/G.TXT");
    return image;
  }
  // The root folder of a 1.44 MB floppy: after the boot sector and two FATs of 9 sectors.
  static constexpr std::size_t kRootFolder = 19 * 512;
  // The first FAT starts at sector 1, right after the boot sector, and the second nine sectors
  // later, at sector 10.
  static constexpr std::size_t kFirstFat = 512, kSecondFat = 10 * 512;

  test_support::TempDir dir_{"fat-images"};
};

TEST_F(FatImages, BootSectorsTellKindClustersAndDirtyFlag) {
  struct Case {
    const char* name;
    const char* mkfs_args;
    int kib;
    FatKind kind;
    // Offset in the boot sector of the byte that holds the dirty flag. FAT12 shares the place of
    // FAT16; FAT32 has its own because its boot sector is laid out differently.
    std::size_t state;
  };
  for (const Case& c :
       {Case{"fat12.img", "", 1440, FatKind::kFat12, exam_disk::kFat16StateOffset},
        Case{"fat16.img", "-F 16", 20000, FatKind::kFat16, exam_disk::kFat16StateOffset},
        Case{"fat32.img", "-F 32", 66000, FatKind::kFat32, exam_disk::kFat32StateOffset}}) {
    const fs::path image = Image(c.name, c.mkfs_args, c.kib);
    auto boot = exam_disk::ParseFatBootSector(Bytes(image));
    ASSERT_TRUE(boot) << c.name;
    EXPECT_EQ(boot->kind, c.kind) << c.name;
    EXPECT_FALSE(boot->dirty) << c.name;
    EXPECT_GT(boot->clusters, 0u);
    // Bit 0 of the state byte is the dirty flag. The sector has to be read from the image again
    // afterwards, since the earlier result was parsed from a copy in memory.
    Poke(image, c.state, {0x01});
    boot = exam_disk::ParseFatBootSector(Bytes(image));
    ASSERT_TRUE(boot);
    EXPECT_TRUE(boot->dirty) << c.name;
    // fsck.fat sees the same flag, and nothing else.
    EXPECT_EQ(Fsck(image).verdict, FsckVerdict::kDirtyOnly) << c.name;
  }
}

TEST_F(FatImages, WhatIsNotAFatBootSectorIsRefused) {
  const std::vector<std::uint8_t> sector = Bytes(Image("fat12.img", ""));
  EXPECT_TRUE(exam_disk::ParseFatBootSector(sector));
  std::vector<std::uint8_t> no_signature = sector;
  // The last byte of the sector is the second half of the signature 55 AA.
  no_signature[511] = 0;
  EXPECT_FALSE(exam_disk::ParseFatBootSector(no_signature));
  std::vector<std::uint8_t> odd_sector_size = sector;
  // The sector size is stored low byte first, so 00 03 reads as 0x0300, which is 768 and not a
  // power of two.
  odd_sector_size[11] = 0x00;
  odd_sector_size[12] = 0x03;  // 768 bytes a sector
  EXPECT_FALSE(exam_disk::ParseFatBootSector(odd_sector_size));
  EXPECT_FALSE(exam_disk::ParseFatBootSector(std::vector<std::uint8_t>(512, 0)));
  // Shorter than a sector: it must be refused by its length, before a field or the signature at
  // its end is read.
  EXPECT_FALSE(exam_disk::ParseFatBootSector(std::vector<std::uint8_t>(100, 0)));
}

TEST_F(FatImages, FsckReportsTellCleanFromDamaged) {
  const fs::path clean = FloppyWithTwoFiles();
  EXPECT_EQ(Fsck(clean).verdict, FsckVerdict::kClean);

  // G.TXT's entry names F.TXT's cluster: a cross-link, as a cut between two writes of
  // the folder and the FAT can leave.
  const fs::path crossed = dir_.path() / "crossed.img";
  // Damage goes into a copy, so the clean image can serve again for the next kind.
  fs::copy_file(clean, crossed);
  // Folder entries are 32 bytes long. Entry 0 is the volume label, entry 1 F.TXT and entry 2
  // G.TXT, and the low half of the first cluster number sits at byte 26 of an entry. That makes
  // offset 9728 + 64 + 26 = 9818, where 02 00 means cluster 2.
  Poke(crossed, kRootFolder + 2 * 32 + 26, {0x02, 0x00});
  exam_disk::FsckReport report = Fsck(crossed);
  EXPECT_EQ(report.verdict, FsckVerdict::kDamaged);
  EXPECT_FALSE(report.findings.empty());

  // F.TXT's cluster is free in both FATs, with the dirty flag set as well: damage wins.
  const fs::path freed = dir_.path() / "freed.img";
  fs::copy_file(clean, freed);
  // A FAT12 entry takes 12 bits, so entry 2 starts at byte 3 and shares byte 4 with entry 3.
  // Writing 00 F0 clears entry 2 and leaves the F that is the low digit of entry 3's end mark.
  // Both FATs get the same change, or fsck.fat would find that they differ instead.
  for (const std::size_t fat : {kFirstFat, kSecondFat}) Poke(freed, fat + 3, {0x00, 0xF0});
  Poke(freed, exam_disk::kFat16StateOffset, {0x01});
  report = Fsck(freed);
  EXPECT_EQ(report.verdict, FsckVerdict::kDamaged);
  ASSERT_FALSE(report.findings.empty());
  // The verdict is already damage, so the dirty flag must not appear among the findings as if it
  // were damage too.
  for (const std::string& finding : report.findings) {
    EXPECT_EQ(finding.find("Dirty bit"), std::string::npos) << finding;
  }
}

// Three ways to have no answer: the image could not be opened, fsck.fat did not exit normally, and
// it exited with 1 but printed only its version. An exit code of 1 without a finding is therefore
// not enough for kDamaged.
TEST(FsckReport, WhatFsckCouldNotCheckIsNeitherCleanNorDamaged) {
  EXPECT_EQ(exam_disk::ClassifyFsckOutput(
                2, "fsck.fat 4.2 (2021-01-31)\nopen: No such file or directory\n")
                .verdict,
            FsckVerdict::kFailed);
  EXPECT_EQ(exam_disk::ClassifyFsckOutput(-1, "").verdict, FsckVerdict::kFailed);
  EXPECT_EQ(exam_disk::ClassifyFsckOutput(1, "fsck.fat 4.2 (2021-01-31)\n").verdict,
            FsckVerdict::kFailed);
}

// --- readiness -------------------------------------------------------------------------

// A stick mounted as the staff guide's fstab line mounts it, checked by root.
exam_disk::DiskFacts ReadyFacts() {
  // The base of the readiness cases: it must have no problem itself, because each case changes a
  // few fields and expects only the problems that follow from them.
  exam_disk::DiskFacts facts;
  facts.mounted_type = "vfat";
  exam_disk::FatMountOptions options;
  options.utf8 = true;
  options.uid = 1000;
  options.fmask = 022;
  options.dmask = 022;
  facts.options = options;
  facts.device_found = true;
  facts.device_readable = true;
  facts.boot = exam_disk::FatBoot{FatKind::kFat32, /*dirty=*/true, 4096, 100000};
  facts.label = "EXAMDISK";
  facts.fsck = exam_disk::FsckReport{FsckVerdict::kClean, {}};
  // Equal to the uid in the mount options. The two have to match, or the mount would count as not
  // the candidate's.
  facts.candidate_uid = 1000;
  facts.free_clusters = 99000;
  return facts;
}

struct ReadinessCase {
  const char* what;
  // A plain function pointer, so the lambdas in the table cannot capture anything. They work only
  // on the facts they are handed.
  void (*change)(exam_disk::DiskFacts&);
  std::vector<Problem> problems;
};

// Makes GoogleTest show the description of a failing case in place of the bytes of the struct.
void PrintTo(const ReadinessCase& c, std::ostream* os) { *os << c.what; }

// A test name from a case's description.
std::string CaseName(const char* what) {
  // GoogleTest takes only letters, digits and underscores in a test name, so "iocharset=utf8
  // instead of utf8" becomes "iocharset_utf8_instead_of_utf8". Descriptions in one table must
  // still differ after this, since duplicate names are rejected.
  std::string name;
  // The cast below is needed because isalnum is undefined for a negative char.
  for (const char* c = what; *c != '\0'; ++c)
    name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
  return name;
}

class Readiness : public ::testing::TestWithParam<ReadinessCase> {};

TEST_P(Readiness, FindsEveryProblemAndNoOther) {
  // Built anew for each case, so no change carries over to the next one.
  exam_disk::DiskFacts facts = ReadyFacts();
  GetParam().change(facts);
  EXPECT_EQ(exam_disk::FindProblems(facts), GetParam().problems) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Readiness,
    ::testing::Values(
        // The dirty flag of a mounted disk is the mount's own.
        ReadinessCase{"ready", [](exam_disk::DiskFacts&) {}, {}},
        ReadinessCase{"nothing mounted, no stick",
                      [](exam_disk::DiskFacts& f) { f = exam_disk::DiskFacts{}; },
                      {Problem::kNoDisk}},
        // Either one alone, whatever else is wrong: exam-login takes no such disk.
        ReadinessCase{"two sticks in sight, one with a run tag",
                      [](exam_disk::DiskFacts& f) {
                        f.sticks = {"/media/u/EXAMDISK", "/media/u/EXAMDISK1"};
                        // The run tag is reported in a later case, but not here: several sticks in
                        // sight end the search before the disk itself is judged.
                        f.run_tag = true;
                      },
                      {Problem::kSeveralSticks}},
        ReadinessCase{"a folder of the file system mounted, read-only",
                      [](exam_disk::DiskFacts& f) {
                        f.mounted_folder = "/SUB";
                        // Would give kReadOnlyMount by itself, as in the case further down, and so
                        // shows that the wrong folder hides it.
                        f.options->read_only = true;
                      },
                      {Problem::kNotFileSystemRoot}},
        ReadinessCase{"a stick, not mounted, not unmounted cleanly",
                      [](exam_disk::DiskFacts& f) {
                        // Without a mount there are no type, options or free space to judge, and
                        // none of them may be reported as wrong. The dirty flag set in ReadyFacts
                        // now counts, as no mount accounts for it.
                        f.mounted_type.reset();
                        f.options.reset();
                        f.free_clusters.reset();
                        f.fsck->verdict = FsckVerdict::kDirtyOnly;
                      },
                      {Problem::kNotUnmountedCleanly, Problem::kNotMounted}},
        ReadinessCase{"a stick, not mounted, clean",
                      [](exam_disk::DiskFacts& f) {
                        f.mounted_type.reset();
                        f.options.reset();
                        // ReadyFacts sets the flag as a live mount would. It has to be cleared
                        // here, or the stick would not be a clean one.
                        f.boot->dirty = false;
                      },
                      {Problem::kNotMounted}},
        ReadinessCase{"damaged, and the kernel made it read-only",
                      [](exam_disk::DiskFacts& f) {
                        f.fsck->verdict = FsckVerdict::kDamaged;
                        // Only the file system is read-only while the mount itself still says rw,
                        // and that difference is what tells kReadOnlyAfterErrors from
                        // kReadOnlyMount.
                        f.options->fs_read_only = true;
                      },
                      {Problem::kDamaged, Problem::kReadOnlyAfterErrors}},
        ReadinessCase{"mounted read-only",
                      [](exam_disk::DiskFacts& f) {
                        // With both flags set the mount was asked to be read-only, so the second
                        // flag must not add kReadOnlyAfterErrors.
                        f.options->read_only = true;
                        f.options->fs_read_only = true;
                      },
                      {Problem::kReadOnlyMount}},
        ReadinessCase{"iocharset=utf8 instead of utf8",
                      [](exam_disk::DiskFacts& f) {
                        // Two problems come from one wrong option: utf8 is absent, and
                        // iocharset=utf8 is there in its place.
                        f.options->utf8 = false;
                        f.options->iocharset_utf8 = true;
                      },
                      {Problem::kNoUtf8, Problem::kIocharsetUtf8}},
        ReadinessCase{"mounted by root for nobody",
                      [](exam_disk::DiskFacts& f) { f.options->uid = 0; },
                      {Problem::kNotCandidatesMount}},
        ReadinessCase{"no candidate known",
                      [](exam_disk::DiskFacts& f) { f.candidate_uid.reset(); },
                      {Problem::kCandidateUnknown}},
        ReadinessCase{"quiet, sys_immutable and an fmask without the owner's write",
                      [](exam_disk::DiskFacts& f) {
                        f.options->quiet = true;
                        f.options->sys_immutable = true;
                        // The mask takes permissions away: 0777 without 0222 is 0555, which leaves
                        // the owner no write bit. The 022 in ReadyFacts leaves 0755.
                        f.options->fmask = 0222;
                      },
                      {Problem::kQuiet, Problem::kSysImmutable, Problem::kOwnerCannotWrite}},
        ReadinessCase{"mounted as msdos, labelled otherwise",
                      [](exam_disk::DiskFacts& f) {
                        f.mounted_type = "msdos";
                        f.label = "NO NAME";
                      },
                      {Problem::kWrongLabel, Problem::kNotVfat}},
        ReadinessCase{"a tmpfs at drive A:",
                      [](exam_disk::DiskFacts& f) {
                        // Starts from empty facts, with no device found. The candidate is put back
                        // so that an unknown one cannot add a problem of its own.
                        f = exam_disk::DiskFacts{};
                        f.mounted_type = "tmpfs";
                        f.candidate_uid = 1000;
                      },
                      {Problem::kNotVfat}},
        ReadinessCase{"the device not readable (not root)",
                      [](exam_disk::DiskFacts& f) {
                        // Everything read from the device goes with it. The absent label and fsck
                        // report must not turn into kWrongLabel or kFsckMissing as well.
                        f.device_readable = false;
                        f.boot.reset();
                        f.label.reset();
                        f.fsck.reset();
                      },
                      {Problem::kDeviceUnreadable}},
        ReadinessCase{"no fsck.fat",
                      [](exam_disk::DiskFacts& f) {
                        f.fsck.reset();
                        // An absent report alone does not say why it is absent; this flag sets a
                        // missing program apart from a device that could not be read.
                        f.fsck_missing = true;
                      },
                      {Problem::kFsckMissing}},
        ReadinessCase{"full, with a run tag and a login record left behind",
                      [](exam_disk::DiskFacts& f) {
                        f.free_clusters = 3;
                        f.run_tag = true;
                        f.login_record = true;
                      },
                      {Problem::kLittleSpace, Problem::kRunTag, Problem::kLoginRecord}},
        ReadinessCase{"the files not readable",
                      [](exam_disk::DiskFacts& f) {
                        f.files_readable = false;
                        // Unknown free space is not little space, so kLittleSpace must not appear.
                        f.free_clusters.reset();
                      },
                      {Problem::kFilesUnreadable}}),
    [](const auto& info) { return CaseName(info.param.what); });

TEST(Mends, NameTheDriveTheDeviceAndTheCandidateAsAShellReadsThem) {
  exam_disk::MendPlaces places;
  places.drive_root = "/media/exam disk";
  // The partition and the whole disk are kept apart because the commands differ: mount and
  // fsck.fat are given /dev/sdb1, prepare is given /dev/sdb.
  places.device = exam_disk::BlockDevice{"sdb1", 8, 17};
  places.disk = exam_disk::BlockDevice{"sdb", 8, 16};
  // A single quote cannot stand inside single quotes in a shell. The quoted text is closed, an
  // escaped quote added and the text reopened, which gives 'o'\''neil'.
  places.candidate = "o'neil";
  places.mounted = true;
  // The umount comes first because the places say the disk is mounted, and the && keeps the next
  // command from running if it fails.
  EXPECT_EQ(exam_disk::MendCommand(Problem::kIocharsetUtf8, places),
            "umount '/media/exam disk' && mount -t vfat -o utf8,uid='o'\\''neil',"
            "gid='o'\\''neil' /dev/sdb1 '/media/exam disk'");
  EXPECT_EQ(exam_disk::MendCommand(Problem::kDamaged, places),
            "umount '/media/exam disk' && fsck.fat -a /dev/sdb1");
  EXPECT_EQ(exam_disk::MendCommand(Problem::kLittleSpace, places),
            "umount '/media/exam disk' && exam-disk prepare /dev/sdb");
  // With nothing mounted the umount is left out, and only the repair remains.
  places.mounted = false;
  EXPECT_EQ(exam_disk::MendCommand(Problem::kNotUnmountedCleanly, places), "fsck.fat -a /dev/sdb1");
  places.drive_root = "/media/floppy0";
  // With a line in fstab the device and options come from there, so the folder is enough. This
  // path has no character that needs quoting and is printed bare.
  places.fstab_has_drive = true;
  EXPECT_EQ(exam_disk::MendCommand(Problem::kNotMounted, places), "mount /media/floppy0");
}

// --- prepare's refusals ----------------------------------------------------------------

struct RefusalCase {
  const char* what;
  exam_disk::StickLayout layout;
  std::vector<Refusal> refusals;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.what; }

class Refusals : public ::testing::TestWithParam<RefusalCase> {};

// Expects the full list in a fixed order, not just the first reason found.
TEST_P(Refusals, AreEveryReasonNotToErase) {
  EXPECT_EQ(exam_disk::FindRefusals(GetParam().layout), GetParam().refusals) << GetParam().what;
}

exam_disk::DeviceUse Mount(const char* device, const char* where, const char* owner = "") {
  return {exam_disk::DeviceUse::Kind::kMount, device, where, owner, ""};
}

// No partitions stands for a file system written straight onto the device, so there is no
// partition table either. Cases that need another combination change the layout afterwards.
exam_disk::StickLayout Stick(std::size_t partitions) {
  exam_disk::StickLayout layout;
  layout.removable = true;
  layout.partitions = partitions;
  layout.partition_table = partitions > 0;
  return layout;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Refusals,
    ::testing::Values(RefusalCase{"a stick formatted whole", Stick(0), {}},
                      RefusalCase{"a stick with one partition", Stick(1), {}},
                      RefusalCase{"two partitions", Stick(2), {Refusal::kSeveralPartitions}},
                      RefusalCase{"a partition named that is not the only one",
                                  [] {
                                    auto s = Stick(1);
                                    // The count stays at 1, yet the refusal is the one for several
                                    // partitions: naming a partition other than the counted one is
                                    // reason enough.
                                    s.named_partition_is_other = true;
                                    return s;
                                  }(),
                                  {Refusal::kSeveralPartitions}},
                      RefusalCase{"an empty partition table",
                                  [] {
                                    auto s = Stick(0);
                                    // A table with no partition in it differs from a stick
                                    // formatted whole only by this flag, and it is refused.
                                    s.partition_table = true;
                                    return s;
                                  }(),
                                  {Refusal::kEmptyPartitionTable}},
                      RefusalCase{"a mounted stick",
                                  [] {
                                    auto s = Stick(1);
                                    s.uses = {Mount("/dev/sdb1", "/media/floppy0")};
                                    return s;
                                  }(),
                                  {Refusal::kMounted}},
                      RefusalCase{"the system's disk",
                                  [] {
                                    auto s = Stick(2);
                                    s.removable = false;
                                    // Two mounts still give a single kMounted. The places /boot
                                    // and / also make this the system's disk, so all four reasons
                                    // are listed together.
                                    s.uses = {Mount("/dev/sda1", "/boot"), Mount("/dev/sda2", "/")};
                                    return s;
                                  }(),
                                  {Refusal::kSystemDisk, Refusal::kNotRemovable, Refusal::kMounted,
                                   Refusal::kSeveralPartitions}},
                      RefusalCase{"a removable disk that is swap or under a device mapper",
                                  [] {
                                    auto s = Stick(1);
                                    // Being removable does not help a disk the system uses. No
                                    // mount is listed, so kMounted stays out of the result.
                                    s.in_use_by_system = true;
                                    return s;
                                  }(),
                                  {Refusal::kSystemDisk}},
                      RefusalCase{"a second fixed disk",
                                  [] {
                                    auto s = Stick(0);
                                    // Neither mounted nor used by the system, so this flag alone
                                    // has to keep a second fixed disk from being erased.
                                    s.removable = false;
                                    return s;
                                  }(),
                                  {Refusal::kNotRemovable}}),
    [](const auto& info) { return CaseName(info.param.what); });

}  // namespace
