#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "exam_disk/rules/record_text.h"
#include "exam_disk/rules/roster.h"

namespace exam_disk {

// A record that decoded, with the file it came from.
struct ReadRecord {
  std::string file;
  RecordText text;
};

// What the marking side checks once the records are read, in this order.
enum class FindingKind {
  kNoRecord,     // a candidate on the roster without a record
  kNotOnRoster,  // a record whose ticket number is not on the roster
  kTicketTwice,  // one of two or more records with one ticket number
  kNameDiffers,  // a record whose name is not the roster's for its ticket number
};

struct Finding {
  FindingKind kind;
  std::string ticket;
  std::string roster_name;  // empty when the ticket number is not on the roster
  std::string record_name;  // empty for kNoRecord
  std::string file;         // empty for kNoRecord
};

// The findings grouped by kind in FindingKind's order, each group in ticket number order
// and then in the order the records were given. Names are compared without the blanks
// around them and ignoring ASCII case (the login dialog writes letters in upper case);
// blanks inside a name count.
std::vector<Finding> CheckAgainstRoster(const std::vector<RosterEntry>& roster,
                                        const std::vector<ReadRecord>& records);

// The totals of a roster check: candidates on the roster, those with a record and those
// without, records whose ticket number is not on the roster, and records whose name is
// not the roster's.
struct RosterTotals {
  std::size_t on_roster = 0;
  std::size_t collected = 0;
  std::size_t missing = 0;
  std::size_t not_on_roster = 0;
  std::size_t name_differs = 0;
  bool operator==(const RosterTotals&) const = default;
};
RosterTotals CountRosterTotals(const std::vector<RosterEntry>& roster,
                               const std::vector<Finding>& findings);

// Whether a record's name is the roster's: compared without the blanks around them and
// ignoring ASCII case (the login dialog writes letters in upper case); blanks inside count.
bool SameRosterName(std::string_view roster_name, std::string_view record_name);

// The kind of a finding as a short phrase in the staff's language.
std::string FindingText(FindingKind kind);

}  // namespace exam_disk
