#include "exam_disk/rules/roster_check.h"

#include <algorithm>
#include <span>
#include <string_view>

#include "exam_disk/words/staff_text.h"
#include "platform/ascii_case.h"

namespace exam_disk {
namespace {

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

}  // namespace

bool SameRosterName(std::string_view roster_name, std::string_view record_name) {
  return platform::EqualIgnoringAsciiCase(TrimBlanks(roster_name), TrimBlanks(record_name));
}

namespace {

// Pointers to the items in ticket number order, items of one ticket number in the order
// given (the items usually come sorted: then nothing is moved).
template <typename T, typename Ticket>
std::vector<const T*> ByTicket(const std::vector<T>& items, Ticket ticket) {
  std::vector<const T*> sorted;
  sorted.reserve(items.size());
  for (const T& item : items) sorted.push_back(&item);
  const auto less = [&](const T* a, const T* b) { return ticket(*a) < ticket(*b); };
  if (!std::is_sorted(sorted.begin(), sorted.end(), less)) {
    std::stable_sort(sorted.begin(), sorted.end(), less);
  }
  return sorted;
}

// The records of one ticket number, with its entry on the roster (nullptr when none).
struct TicketGroup {
  const RosterEntry* entry;
  std::span<const ReadRecord* const> records;
};

}  // namespace

std::vector<Finding> CheckAgainstRoster(const std::vector<RosterEntry>& roster,
                                        const std::vector<ReadRecord>& records) {
  const auto roster_ticket = [](const RosterEntry& e) -> std::string_view { return e.ticket; };
  const auto record_ticket = [](const ReadRecord& r) -> std::string_view { return r.text.ticket; };
  std::vector<const RosterEntry*> on_roster = ByTicket(roster, roster_ticket);
  // A ticket number listed twice counts once, with its first entry.
  on_roster.erase(std::unique(on_roster.begin(), on_roster.end(),
                              [](const RosterEntry* a, const RosterEntry* b) {
                                return a->ticket == b->ticket;
                              }),
                  on_roster.end());
  const std::vector<const ReadRecord*> sorted = ByTicket(records, record_ticket);

  // One pass over both in ticket number order.
  std::vector<Finding> findings;
  std::vector<TicketGroup> groups;
  auto entry = on_roster.begin();
  for (auto first = sorted.begin(); first != sorted.end();) {
    const std::string_view ticket = (*first)->text.ticket;
    auto last = first;
    while (last != sorted.end() && (*last)->text.ticket == ticket) ++last;
    for (; entry != on_roster.end() && (*entry)->ticket < ticket; ++entry) {
      findings.push_back({FindingKind::kNoRecord, (*entry)->ticket, (*entry)->name, "", ""});
    }
    const bool listed = entry != on_roster.end() && (*entry)->ticket == ticket;
    groups.push_back({listed ? *entry : nullptr, {first, last}});
    if (listed) ++entry;
    first = last;
  }
  for (; entry != on_roster.end(); ++entry) {
    findings.push_back({FindingKind::kNoRecord, (*entry)->ticket, (*entry)->name, "", ""});
  }

  const auto each_record = [&](FindingKind kind, auto wanted) {
    for (const TicketGroup& group : groups) {
      for (const ReadRecord* record : group.records) {
        if (!wanted(group, *record)) continue;
        findings.push_back({kind, record->text.ticket,
                            group.entry ? group.entry->name : std::string(), record->text.name,
                            record->file});
      }
    }
  };
  each_record(FindingKind::kNotOnRoster,
              [](const TicketGroup& group, const ReadRecord&) { return !group.entry; });
  each_record(FindingKind::kTicketTwice,
              [](const TicketGroup& group, const ReadRecord&) { return group.records.size() > 1; });
  each_record(FindingKind::kNameDiffers, [](const TicketGroup& group, const ReadRecord& record) {
    return group.entry && !SameRosterName(group.entry->name, record.text.name);
  });
  return findings;
}

RosterTotals CountRosterTotals(const std::vector<RosterEntry>& roster,
                               const std::vector<Finding>& findings) {
  RosterTotals totals;
  totals.on_roster = roster.size();
  for (const Finding& finding : findings) {
    if (finding.kind == FindingKind::kNoRecord) ++totals.missing;
    if (finding.kind == FindingKind::kNotOnRoster) ++totals.not_on_roster;
    if (finding.kind == FindingKind::kNameDiffers) ++totals.name_differs;
  }
  totals.collected = totals.on_roster - totals.missing;
  return totals;
}

std::string FindingText(FindingKind kind) {
  switch (kind) {
    case FindingKind::kNoRecord:
      return StaffText("on the roster, no record");
    case FindingKind::kNotOnRoster:
      return StaffText("ticket number not on the roster");
    case FindingKind::kTicketTwice:
      return StaffText("ticket number in more than one record");
    case FindingKind::kNameDiffers:
      break;
  }
  return StaffText("name differs from the roster");
}

}  // namespace exam_disk
