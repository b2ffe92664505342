// The roster as the marking side exports it from a spreadsheet, and the checks of the
// records against it.
#include "exam_disk/rules/roster.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exam_disk/rules/roster_check.h"

namespace {

using exam_disk::CheckAgainstRoster;
using exam_disk::Finding;
using exam_disk::FindingKind;
using exam_disk::ParseRoster;
using exam_disk::ReadRecord;
using exam_disk::RosterEntry;

// ticket|name|line for each entry, joined by ';'.
std::string Entries(const std::vector<RosterEntry>& entries) {
  std::string out;
  for (const RosterEntry& e : entries) {
    // The separator goes in front of every entry but the first, so an empty roster gives an empty
    // string.
    if (!out.empty()) out += ';';
    out += e.ticket + '|' + e.name + '|' + std::to_string(e.line);
  }
  return out;
}

struct ReadCase {
  const char* label;
  std::string bytes;
  // Written in the form that Entries produces, with the line number last.
  std::string entries;
};

class RosterReads : public ::testing::TestWithParam<ReadCase> {};

// Comparing one string covers the number of entries, their order, both fields and the line numbers
// together.
TEST_P(RosterReads, Entries) {
  const auto result = ParseRoster(GetParam().bytes);
  ASSERT_TRUE(result.ok()) << result.problem().line << ": " << result.problem().reason;
  EXPECT_EQ(Entries(result.value()), GetParam().entries);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, RosterReads,
    ::testing::Values(
        ReadCase{"Utf8CsvWithHeading", "准考证号,姓名\n0000000001,张三\n0000000002,李四\n",
                 "0000000001|张三|2;0000000002|李四|3"},
        // Excel's "CSV UTF-8" begins with a byte order mark and ends lines with CR LF.
        ReadCase{"ByteOrderMarkAndCrLf", "\xEF\xBB\xBFticket,name\r\n0000000001,ZHANG SAN\r\n",
                 "0000000001|ZHANG SAN|2"},
        // A Chinese Excel's plain "CSV" is GBK: 张三 李四.
        ReadCase{"Gbk", "\xD7\xBC\xBF\xBC\xD6\xA4\xBA\xC5,name\n0000000001,\xD5\xC5\xC8\xFD\n",
                 "0000000001|张三|2"},
        ReadCase{"TabsBlanksAndEmptyLines", "\n0000000001\t 王 五 \n\n  \n0000000002\tLI\t\t\n",
                 "0000000001|王 五|2;0000000002|LI|5"},
        ReadCase{"QuotedFields", "\"0000000001\",\"Smith, \"\"Jo\"\"\"\n0000000002, \"=1+1\"\n",
                 "0000000001|Smith, \"Jo\"|1;0000000002|=1+1|2"},
        ReadCase{"EmptyRoster", "ticket,name\n", ""}),
    [](const auto& info) { return std::string(info.param.label); });

struct RefusalCase {
  const char* label;
  std::string bytes;
  std::size_t line;
  // Only the beginning of the reason, so a case can leave the rest of the sentence open.
  std::string reason_starts;
};

class RosterRefusals : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(RosterRefusals, NameTheLine) {
  const auto result = ParseRoster(GetParam().bytes);
  // The message after << is evaluated only when the assertion fails, that is when there is a value
  // to print.
  ASSERT_FALSE(result.ok()) << Entries(result.value());
  EXPECT_EQ(result.problem().line, GetParam().line) << result.problem().reason;
  EXPECT_EQ(result.problem().reason.substr(0, GetParam().reason_starts.size()),
            GetParam().reason_starts);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, RosterRefusals,
    ::testing::Values(
        // A spreadsheet that took the ticket number for a number.
        RefusalCase{"LeadingZerosDropped", "ticket,name\n0000000001,A\n1234567,B\n", 3,
                    "the ticket number '1234567' is not 10 digits"},
        RefusalCase{"NotDigits", "0000000001,A\n00000000x2,B\n", 2, "the ticket number"},
        RefusalCase{"NameMissing", "0000000001,A\n0000000002\n", 2,
                    "expected a ticket number and a name separated by a comma"},
        RefusalCase{"ThirdColumn", "0000000001\tA\tVB1\n", 1,
                    "expected a ticket number and a name separated by a tab"},
        RefusalCase{"SemicolonsAreNotCommas", "0000000001;A\n", 1, "expected a ticket number"},
        RefusalCase{"TicketTwice", "0000000001,A\n0000000002,B\n0000000001,C\n", 3,
                    "the ticket number 0000000001 is on line 1 already"},
        RefusalCase{"QuoteNotClosed", "0000000001,A\n0000000002,\"B\n", 2,
                    "a quoted field is not closed"},
        // 0xFF is neither UTF-8 nor a GBK lead byte.
        RefusalCase{"NeitherUtf8NorGbk", "0000000001,A\n0000000002,\xFF\xFF\n", 2,
                    "the text is neither UTF-8 nor GBK"},
        RefusalCase{"Utf16",
                    std::string("\xFF\xFE"
                                "0\0"
                                "0\0",
                                6),
                    1, "the roster is UTF-16 text"}),
    [](const auto& info) { return std::string(info.param.label); });

// --- the checks --------------------------------------------------------------------

std::string Findings(const std::vector<Finding>& findings) {
  std::string out;
  for (const Finding& f : findings) {
    // The last branch takes whatever kind is left, so a new FindingKind would show up as "name"
    // until it gets its own word here.
    const char* kind = f.kind == FindingKind::kNoRecord      ? "none"
                       : f.kind == FindingKind::kNotOnRoster ? "stranger"
                       : f.kind == FindingKind::kTicketTwice ? "twice"
                                                             : "name";
    // A candidate without a record has no record name and no file, so that line ends in "|] " with
    // the blank kept.
    out += std::string(kind) + ' ' + f.ticket + " [" + f.roster_name + "|" + f.record_name + "] " +
           f.file + '\n';
  }
  return out;
}

// The paper code is the same for every record because a roster entry has none to compare it with.
ReadRecord Record(std::string file, std::string ticket, std::string name) {
  return {std::move(file), {std::move(ticket), std::move(name), "VB1"}};
}

TEST(RosterCheck, EveryKindOfFindingInOrder) {
  const std::vector<RosterEntry> roster = {{"0000000003", "王五", 1},
                                           {"0000000001", "张三", 2},
                                           {"0000000002", "Li Si", 3},
                                           {"0000000004", "赵六", 4}};
  const std::vector<ReadRecord> records = {
      Record("d/4", "0000000004", "赵 六"),   // a blank inside counts
      Record("d/2", "0000000002", "LI SI "),  // letters upper case, a blank at the end
      Record("d/9", "0000000009", "X"),      Record("d/1b", "0000000001", "张三"),
      Record("d/1a", "0000000001", "张山"),
  };
  const std::vector<Finding> findings = CheckAgainstRoster(roster, records);
  EXPECT_EQ(Findings(findings),
            "none 0000000003 [王五|] \n"
            "stranger 0000000009 [|X] d/9\n"
            "twice 0000000001 [张三|张三] d/1b\n"
            "twice 0000000001 [张三|张山] d/1a\n"
            "name 0000000001 [张三|张山] d/1a\n"
            "name 0000000004 [赵六|赵 六] d/4\n");
  // Two records of one candidate are one candidate collected.
  EXPECT_EQ(
      exam_disk::CountRosterTotals(roster, findings),
      (exam_disk::RosterTotals{
          .on_roster = 4, .collected = 3, .missing = 1, .not_on_roster = 1, .name_differs = 2}));
}

TEST(RosterCheck, NothingToSayWhenEveryCandidateHasTheirRecord) {
  const std::vector<RosterEntry> roster = {{"0000000001", "ZHANG", 1}};
  EXPECT_EQ(Findings(CheckAgainstRoster(roster, {Record("a", "0000000001", "ZHANG")})), "");
  EXPECT_EQ(Findings(CheckAgainstRoster({}, {})), "");
}

}  // namespace
