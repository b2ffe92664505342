#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "disk/result.h"

namespace exam_disk {

// A roster file larger than this is refused unread: a roster of every candidate of a
// large exam centre is a few hundred kilobytes.
inline constexpr std::size_t kMaxRosterFileSize = 16 * 1024 * 1024;

// One candidate of the roster, as the marking side lists them.
struct RosterEntry {
  std::string ticket;  // 10 digits
  std::string name;    // UTF-8, without blanks around it
  std::size_t line = 0;
};

// Why a roster was refused: its line (from 1) and what is wrong there, in the staff's
// language.
struct RosterProblem {
  std::size_t line = 0;
  std::string reason;
};

using RosterResult = disk::Result<std::vector<RosterEntry>, RosterProblem>;

// Reads a roster: one candidate a line, the ticket number and the name, separated by
// tabs (when the first line holds a tab) or else commas, a field in double quotes as CSV
// quotes it ("" for a quote). The text is UTF-8 (a byte order mark ignored) when the whole
// file is valid UTF-8, else code page 936 (GBK). Blank lines are skipped, and a first line
// whose ticket field holds no digit is a heading. A line that does not give exactly a
// ticket number of 10 digits and a name (empty fields after them aside), and a ticket
// number listed twice, refuse the whole roster.
RosterResult ParseRoster(std::string_view bytes);

// What ParseRoster's problem says, in one line: "line 7: ...".
std::string RosterProblemText(const RosterProblem& problem);

}  // namespace exam_disk
