// The rules of a collection folder: the names records take in it, what collect does with
// a disk, and how far a collection is against a roster.
#include <gtest/gtest.h>

#include <string>

#include "exam_disk/rules/collection.h"
#include "exam_disk/rules/record_guard.h"

namespace {

using exam_disk::CollectedName;
using exam_disk::DiskVerdict;

struct NameCase {
  // Becomes part of the test's name, so it may hold only letters, digits and underscores and must
  // be unique in the table.
  const char* label;
  // No value and an empty string are different cases: the first gives "undecoded" in the file
  // name, the second "ticket".
  std::optional<std::string> ticket;
  std::string volume;
  // The record's content reaches the name only as the first eight hex digits of its SHA-256.
  std::string bytes;
  std::string name;
};

class CollectedNames : public ::testing::TestWithParam<NameCase> {};

// The hash is sha256sum's: "abc" hashes to ba7816bf…, the empty string to e3b0c442….
TEST_P(CollectedNames, FollowTheRule) {
  const NameCase& c = GetParam();
  EXPECT_EQ(CollectedName(c.ticket, c.volume, c.bytes), c.name);
}

// A name is ticket, volume and hash joined by underscores. In the volume "a/b\c:d" the separators
// are dropped, leaving "abcd"; a volume with nothing but dashes counts as none and becomes
// "folder". Forty F's are cut to 36, the length of the UUID in the second case, while a ticket of
// 21 digits is not cut but replaced as a whole.
INSTANTIATE_TEST_SUITE_P(
    Rule, CollectedNames,
    ::testing::Values(
        NameCase{"fat_serial", "0012345678", "1A2B-3C4D", "abc",
                 "0012345678_1A2B-3C4D_ba7816bf.nam"},
        NameCase{"uuid", "0012345678", "3e6be9de-8139-11d1-9106-a43f08d823a6", "",
                 "0012345678_3e6be9de-8139-11d1-9106-a43f08d823a6_e3b0c442.nam"},
        NameCase{"plain_folder", "0012345678", "", "abc", "0012345678_folder_ba7816bf.nam"},
        NameCase{"not_decoded", std::nullopt, "1A2B-3C4D", "abc",
                 "undecoded_1A2B-3C4D_ba7816bf.nam"},
        // A record can hold any ticket text: none of it may reach the file name.
        NameCase{"ticket_climbs_out", "../../etc", "1A2B-3C4D", "abc",
                 "ticket_1A2B-3C4D_ba7816bf.nam"},
        NameCase{"ticket_chinese", "欧阳修", "1A2B-3C4D", "abc", "ticket_1A2B-3C4D_ba7816bf.nam"},
        NameCase{"ticket_empty", "", "1A2B-3C4D", "abc", "ticket_1A2B-3C4D_ba7816bf.nam"},
        NameCase{"ticket_too_long", std::string(21, '1'), "X", "abc", "ticket_X_ba7816bf.nam"},
        NameCase{"volume_with_slash", "0012345678", "a/b\\c:d", "abc",
                 "0012345678_abcd_ba7816bf.nam"},
        NameCase{"volume_of_dashes", "0012345678", "--", "abc", "0012345678_folder_ba7816bf.nam"},
        NameCase{"volume_too_long", "1", std::string(40, 'F'), "abc",
                 "1_" + std::string(36, 'F') + "_ba7816bf.nam"}),
    [](const auto& info) { return info.param.label; });

// Changes one part at a time, so each inequality shows that this part alone is enough to keep two
// records from sharing a name.
TEST(CollectedNames, DifferOnEveryPartThatIdentifiesARecord) {
  const std::string name = CollectedName("0012345678", "1A2B-3C4D", "record");
  EXPECT_NE(CollectedName("0012345678", "1A2B-3C4D", "record!"), name);
  EXPECT_NE(CollectedName("0012345678", "1A2B-3C4E", "record"), name);
  EXPECT_NE(CollectedName("0012345679", "1A2B-3C4D", "record"), name);
  // The hash starts at 21: ten digits, an underscore, nine characters of volume and another
  // underscore come before it. A later attempt puts its number between the hash and the extension.
  EXPECT_EQ(exam_disk::CollectedNameAttempt(name, 2),
            "0012345678_1A2B-3C4D_" + name.substr(21, 8) + "-2.nam");
}

// The extension matches in either case, but a leading dot rules a name out. That keeps temporary
// files out of the count, and ".nam" too, which is all dot name and no stem.
TEST(CollectedNames, RecordsOfAFolderAreTheVisibleNamFiles) {
  EXPECT_TRUE(exam_disk::IsCollectedRecordName("0012345678_folder_ba7816bf.nam"));
  EXPECT_TRUE(exam_disk::IsCollectedRecordName("TEST20.NAM"));
  EXPECT_FALSE(exam_disk::IsCollectedRecordName(".0012345678_folder_ba7816bf.nam.1a2b.tmp"));
  EXPECT_FALSE(exam_disk::IsCollectedRecordName(".hidden.nam"));
  EXPECT_FALSE(exam_disk::IsCollectedRecordName(".nam"));
  EXPECT_FALSE(exam_disk::IsCollectedRecordName("marks.xlsx"));
}

struct VerdictCase {
  const char* label;
  // The cases fill this by position: whether there is a run tag, the size of the record if there
  // is one, and whether a temporary file is there. Reordering the fields of DiskSighting would
  // change what the table means.
  exam_disk::DiskSighting sighting;
  DiskVerdict verdict;
};

class DiskVerdicts : public ::testing::TestWithParam<VerdictCase> {};

TEST_P(DiskVerdicts, Decide) {
  EXPECT_EQ(exam_disk::DecideDisk(GetParam().sighting), GetParam().verdict);
}

// A run tag outranks a complete record. After that the size decides: 3 bytes are still collected,
// while 0 bytes count as interrupted, the same as a temporary file with no record. Size 0 and no
// size must stay distinct, since no size and no temporary file means no record.
INSTANTIATE_TEST_SUITE_P(
    Table, DiskVerdicts,
    ::testing::Values(
        VerdictCase{"record", {false, 64, false}, DiskVerdict::kCollect},
        VerdictCase{"record_and_temporary", {false, 64, true}, DiskVerdict::kCollect},
        VerdictCase{"cut_short_is_evidence", {false, 3, false}, DiskVerdict::kCollect},
        VerdictCase{"run_tag_wins", {true, 64, false}, DiskVerdict::kExamRunning},
        VerdictCase{"empty_record", {false, 0, false}, DiskVerdict::kInterrupted},
        VerdictCase{"temporary_only", {false, std::nullopt, true}, DiskVerdict::kInterrupted},
        VerdictCase{"nothing", {false, std::nullopt, false}, DiskVerdict::kNoRecord}),
    [](const auto& info) { return info.param.label; });

TEST(CollectionProgress, CountsRosterCandidatesOrTickets) {
  // Ticket 0000000009 is not on the roster below. Without a roster it counts, giving 3; against
  // the roster only the first two match, giving 2/3.
  const std::set<std::string, std::less<>> tickets = {"0000000001", "0000000002", "0000000009"};
  EXPECT_EQ(exam_disk::ProgressText(exam_disk::CollectionProgress(tickets, std::nullopt)), "3");
  const std::vector<exam_disk::RosterEntry> roster = {
      {"0000000001", "A", 1}, {"0000000002", "B", 2}, {"0000000003", "C", 3}};
  EXPECT_EQ(exam_disk::ProgressText(exam_disk::CollectionProgress(tickets, roster)), "2/3");
}

// prepare's guard of a record on the stick it would erase.
struct GuardCase {
  const char* label;
  exam_disk::StickRecordState state;
  // Filled by position: whether the record was found in a collection, with no value when none was
  // consulted, then whether the record is given up.
  exam_disk::RecordPermission permission;
  exam_disk::RecordGuard guard;
};

class RecordGuards : public ::testing::TestWithParam<GuardCase> {};

TEST_P(RecordGuards, EraseOnlyWhatIsCollectedOrGivenUp) {
  EXPECT_EQ(exam_disk::GuardRecord(GetParam().state, GetParam().permission), GetParam().guard);
}

using exam_disk::RecordGuard;
using exam_disk::StickRecordState;
// A record with no permission gives kNotCollected, but one looked for and not found gives
// kNotInCollection. An unreadable stick stays kUnknown even with a positive collection answer;
// only giving the record up allows erasing it.
INSTANTIATE_TEST_SUITE_P(
    Table, RecordGuards,
    ::testing::Values(
        GuardCase{"no_record", StickRecordState::kNone, {}, RecordGuard::kMayErase},
        GuardCase{"record", StickRecordState::kRecord, {}, RecordGuard::kNotCollected},
        GuardCase{"collected", StickRecordState::kRecord, {true, false}, RecordGuard::kMayErase},
        GuardCase{"not_in_collection",
                  StickRecordState::kRecord,
                  {false, false},
                  RecordGuard::kNotInCollection},
        GuardCase{
            "discarded", StickRecordState::kRecord, {std::nullopt, true}, RecordGuard::kMayErase},
        GuardCase{
            "unreadable", StickRecordState::kUnreadable, {true, false}, RecordGuard::kUnknown},
        GuardCase{"unreadable_discarded",
                  StickRecordState::kUnreadable,
                  {std::nullopt, true},
                  RecordGuard::kMayErase}),
    [](const auto& info) { return info.param.label; });

}  // namespace
