// What prepare decides from what it reads of a held stick: which devices take their data
// from it and where they are used, in every mount namespace, and whether the disk after the
// question is still the one shown.
#include "exam_disk/rules/stick_rules.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

namespace {

using exam_disk::BlockDevice;
using exam_disk::DeviceNumber;
using exam_disk::DeviceUse;
using exam_disk::IdentityChange;
using exam_disk::LoopLink;
using exam_disk::StickIdentity;

// The partition has a device number of its own, 8:17 beside 8:16, so a mount or a loop over it
// does not carry the stick's own number.
const BlockDevice kStick{"sdb", 8, 16};
const BlockDevice kPartition{"sdb1", 8, 17};
const BlockDevice kLoop0{"loop0", 7, 0};
const BlockDevice kLoop1{"loop1", 7, 1};
// Its major number is 259, not the loop driver's 7, so nothing in the number ties it to loop1. The
// partition list in LoopLink makes that tie.
const BlockDevice kLoop1Part{"loop1p1", 259, 0};
const BlockDevice kOtherDisk{"sda1", 8, 1};

// A test name from a case's description.
std::string CaseName(const char* what) {
  std::string name;
  for (const char* c = what; *c != '\0'; ++c) {
    // Parameter names in GoogleTest may hold only letters, digits and underscores, so
    // "write-protected" becomes "write_protected". The cast is needed because isalnum is undefined
    // for negative char values. Two descriptions that differ only in punctuation would give the
    // same name, which GoogleTest rejects within a suite.
    name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
  }
  return name;
}

// A mountinfo line for a device number at a mount point.
std::string MountLine(int id, const char* number, const char* where, const char* source) {
  // The lone "-" ends the optional fields of a mountinfo line, of which there are none here. After
  // it come the file system type, the source and the superblock options.
  return std::to_string(id) + " 1 " + number + " / " + where + " rw,relatime - vfat " + source +
         " rw,utf8\n";
}

// Turns each use into one line, so that a failed comparison prints readable text. Empty fields
// stay visible: no owner gives "[]", no mount point gives two spaces in a row, and a use straight
// on the stick ends in "via " with nothing after it.
std::vector<std::string> Described(const std::vector<DeviceUse>& uses) {
  std::vector<std::string> lines;
  for (const DeviceUse& use : uses) {
    const char* kind = use.kind == DeviceUse::Kind::kMount  ? "mount"
                       : use.kind == DeviceUse::Kind::kLoop ? "loop"
                                                            : "swap";
    lines.push_back(std::string(kind) + " " + use.device + " " + use.where + " [" + use.owner +
                    "] via " + use.through);
  }
  return lines;
}

TEST(StickUses, LoopsOverTheStickAndLoopsOverThoseAreUsesWhereverTheyAreMounted) {
  // loop0 over the partition, loop1 over loop0 with a partition of its own, and a loop over
  // another disk that is none of the stick's business.
  const std::vector<LoopLink> loops = {
      {kLoop1, DeviceNumber{7, 0}, {kLoop1Part}},
      {kLoop0, DeviceNumber{8, 17}, {}},
      {BlockDevice{"loop2", 7, 2}, DeviceNumber{8, 1}, {}},
      {BlockDevice{"loop3", 7, 3}, std::nullopt, {}},
  };
  // loop1 comes before loop0, on which it rests, so one pass in list order would miss it: 7:0
  // belongs to the stick only once loop0 over 8:17 is known. loop2 rests on 8:1 and loop3 has no
  // backing device number, so both stay out.
  const auto stacked = exam_disk::StackedDevices({kStick, kPartition}, loops);
  const std::vector<exam_disk::NamespaceMountInfo> spaces = {
      {"",
       MountLine(30, "8:1", "/", "/dev/sda1") + MountLine(31, "7:0", "/mnt/loop", "/dev/loop0")},
      // Another namespace sees the loop's mount too (a copy), and one of its own.
      {"process 42 (sleep)", MountLine(60, "7:0", "/mnt/loop", "/dev/loop0") +
                                 MountLine(61, "259:0", "/srv/inner", "/dev/loop1p1") +
                                 MountLine(62, "8:17", "/media/x", "/dev/sdb1")},
  };
  // The mount of loop0 appears once although both namespaces show it, credited to the first with
  // an empty owner. loop1p1 is reported via loop0, the loop nearest the stick, and loop1 gets no
  // loop line of its own. Mounts come before loops, and swap on 8:1, another disk, adds nothing.
  EXPECT_EQ(Described(exam_disk::FindUses(stacked, spaces, {DeviceNumber{8, 1}})),
            (std::vector<std::string>{
                "mount /dev/loop0 /mnt/loop [] via /dev/loop0",
                "mount /dev/loop1p1 /srv/inner [process 42 (sleep)] via /dev/loop0",
                "mount /dev/sdb1 /media/x [process 42 (sleep)] via ",
                "loop /dev/loop0  [] via /dev/loop0",
            }));
}

TEST(StickUses, SwapOnAPartitionAndALoopWithoutAMount) {
  // The loop lies over the whole disk, 8:16, while the swap is on the partition, 8:17. With an
  // empty mount table both must still be found, the loop before the swap.
  const auto stacked =
      exam_disk::StackedDevices({kStick, kPartition}, {{kLoop0, DeviceNumber{8, 16}, {}}});
  EXPECT_EQ(
      Described(exam_disk::FindUses(stacked, {{"", ""}}, {DeviceNumber{8, 17}})),
      (std::vector<std::string>{"loop /dev/loop0  [] via /dev/loop0", "swap /dev/sdb1  [] via "}));
}

// --- refusals of uses and of the hold ----------------------------------------------------

struct UseCase {
  const char* what;
  exam_disk::StickLayout layout;
  std::vector<exam_disk::Refusal> refusals;
};

// GoogleTest finds this overload through the namespace of UseCase, so it has to stay beside the
// type. Without it a failure would show the raw bytes of the case.
void PrintTo(const UseCase& c, std::ostream* os) { *os << c.what; }

// With no uses and an exclusive hold this layout draws no refusal, as the "free" case checks.
// Other cases change only what they are about, so a refusal can be traced to that change.
exam_disk::StickLayout Stick(std::vector<DeviceUse> uses, bool exclusive = true) {
  exam_disk::StickLayout layout;
  layout.removable = true;
  layout.partitions = 1;
  layout.partition_table = true;
  layout.uses = std::move(uses);
  layout.held_exclusively = exclusive;
  return layout;
}

class UseRefusals : public ::testing::TestWithParam<UseCase> {};

TEST_P(UseRefusals, NameWhatHoldsTheStick) {
  EXPECT_EQ(exam_disk::FindRefusals(GetParam().layout), GetParam().refusals) << GetParam().what;
}

using R = exam_disk::Refusal;
const DeviceUse kLoopUse{DeviceUse::Kind::kLoop, "/dev/loop0", "", "", "/dev/loop0"};
const DeviceUse kLoopMount{DeviceUse::Kind::kMount, "/dev/loop0", "/mnt", "", "/dev/loop0"};
// Mounted at "/", but with an owner. The owner is what makes this a plain kMounted rather than a
// refusal as the system disk.
const DeviceUse kElsewhere{DeviceUse::Kind::kMount, "/dev/sdb1", "/", "process 9 (bash)", ""};
const DeviceUse kSwap{DeviceUse::Kind::kSwap, "/dev/sdb1", "", "", ""};

// kInUse is the answer only when the hold failed and no use explains it: kElsewhere and kSwap also
// come with a failed hold, yet give just their own refusal. Two kinds of use give two refusals,
// the mount first.
INSTANTIATE_TEST_SUITE_P(
    Cases, UseRefusals,
    ::testing::Values(
        UseCase{"free", Stick({}), {}},
        UseCase{"a loop device over it, mounted",
                Stick({kLoopMount, kLoopUse}),
                {R::kMounted, R::kLoopDevice}},
        // The root of another namespace is not this system's root.
        UseCase{"mounted in another namespace", Stick({kElsewhere}, false), {R::kMounted}},
        UseCase{"swap", Stick({kSwap}, false), {R::kSystemDisk}},
        UseCase{"held exclusively by a program, nothing else found", Stick({}, false), {R::kInUse}},
        UseCase{"write-protected",
                [] {
                  // Stick() has no parameter for writable, so the case builds its layout in a
                  // lambda and changes that field alone.
                  auto s = Stick({});
                  s.writable = false;
                  return s;
                }(),
                {R::kWriteProtected}}),
    [](const auto& info) { return CaseName(info.param.what); });

// One layout is changed step by step, so each expectation rests on the assignments before it. A
// single partition still counts as several when the named one is another. That flag is cleared
// before the count becomes 2, so the last check shows that the count alone is enough.
TEST(StickLayoutLine, AgreesWithTheRefusals) {
  exam_disk::StickLayout layout;
  EXPECT_EQ(exam_disk::LayoutOf(layout), exam_disk::LayoutKind::kWholeDevice);
  layout.partition_table = true;
  EXPECT_EQ(exam_disk::LayoutOf(layout), exam_disk::LayoutKind::kEmptyPartitionTable);
  layout.partitions = 1;
  EXPECT_EQ(exam_disk::LayoutOf(layout), exam_disk::LayoutKind::kOnePartition);
  layout.named_partition_is_other = true;
  EXPECT_EQ(exam_disk::LayoutOf(layout), exam_disk::LayoutKind::kSeveralPartitions);
  layout.named_partition_is_other = false;
  layout.partitions = 2;
  EXPECT_EQ(exam_disk::LayoutOf(layout), exam_disk::LayoutKind::kSeveralPartitions);
}

// --- the disk after the question ----------------------------------------------------------

struct IdentityCase {
  const char* what;
  StickIdentity now;
  std::vector<IdentityChange> changes;
};

void PrintTo(const IdentityCase& c, std::ostream* os) { *os << c.what; }

// The state all the cases are compared with: 64 << 20 is 64 MiB, or 67,108,864 bytes. The held
// values and those found under the number start out equal, so a case can move one side or both.
StickIdentity Shown() {
  StickIdentity identity;
  identity.by_number = kStick;
  identity.held_size = identity.size = 64 << 20;
  identity.held_diskseq = identity.diskseq = 11;
  identity.serial = "/QM00001";
  return identity;
}

template <typename Change>
StickIdentity Now(Change change) {
  // Starts from a fresh copy each time, so a case lists only what differs and no change leaks into
  // the next.
  StickIdentity identity = Shown();
  change(identity);
  return identity;
}

class StickIdentityChanges : public ::testing::TestWithParam<IdentityCase> {};

TEST_P(StickIdentityChanges, RefuseAnyDifference) {
  EXPECT_EQ(exam_disk::IdentityChanges(Shown(), GetParam().now), GetParam().changes)
      << GetParam().what;
}

using C = IdentityChange;
INSTANTIATE_TEST_SUITE_P(
    Cases, StickIdentityChanges,
    ::testing::Values(IdentityCase{"the same stick", Shown(), {}},
                      IdentityCase{"taken out, nothing under its number",
                                   Now([](StickIdentity& i) {
                                     // Only kGone is expected, although the size held is now 0 and
                                     // no longer the 64 MiB shown: a missing disk is not reported
                                     // as resized too.
                                     i.by_number.reset();
                                     i.held_size = 0;
                                   }),
                                   {C::kGone}},
                      // The held disk reads as empty; the number now names a disk with another
                      // sequence number, size and serial.
                      IdentityCase{"swapped for another disk under the same number",
                                   Now([](StickIdentity& i) {
                                     // The size under the number falls from 64 MiB to 32 MiB, yet
                                     // kSize is not expected, since the held disk is gone and the
                                     // number names another one. The changed serial is still
                                     // reported beside both.
                                     i.held_size = 0;
                                     i.size = 32 << 20;
                                     i.diskseq = 12;
                                     i.serial = "/other";
                                   }),
                                   {C::kGone, C::kOtherDisk, C::kSerial}},
                      IdentityCase{"another disk of the same size and serial under the number",
                                   Now([](StickIdentity& i) { i.diskseq = 12; }),
                                   {C::kOtherDisk}},
                      IdentityCase{"another name under the number",
                                   Now([](StickIdentity& i) {
                                     // Number 8:16 and sequence number 11 both still match, so the
                                     // name alone must be enough for kOtherDisk.
                                     i.by_number = BlockDevice{"sdc", 8, 16};
                                   }),
                                   {C::kOtherDisk}},
                      IdentityCase{"resized",
                                   Now([](StickIdentity& i) { i.size = i.held_size = 1 << 20; }),
                                   {C::kSize}}),
    [](const auto& info) { return CaseName(info.param.what); });

}  // namespace
