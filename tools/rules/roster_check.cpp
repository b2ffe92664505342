#include "exam_disk/rules/roster_check.h"

#include <map>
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

std::vector<Finding> CheckAgainstRoster(const std::vector<RosterEntry>& roster,
                                        const std::vector<ReadRecord>& records) {
  std::map<std::string_view, const RosterEntry*> on_roster;
  for (const RosterEntry& entry : roster) on_roster.emplace(entry.ticket, &entry);
  std::map<std::string_view, std::vector<const ReadRecord*>> by_ticket;
  for (const ReadRecord& record : records) by_ticket[record.text.ticket].push_back(&record);

  std::vector<Finding> findings;
  for (const auto& [ticket, entry] : on_roster) {
    if (!by_ticket.contains(ticket)) {
      findings.push_back({FindingKind::kNoRecord, entry->ticket, entry->name, "", ""});
    }
  }
  const auto each_record = [&](FindingKind kind, auto wanted) {
    for (const auto& [ticket, group] : by_ticket) {
      const auto it = on_roster.find(ticket);
      const RosterEntry* entry = it == on_roster.end() ? nullptr : it->second;
      for (const ReadRecord* record : group) {
        if (!wanted(entry, group, *record)) continue;
        findings.push_back({kind, record->text.ticket, entry ? entry->name : std::string(),
                            record->text.name, record->file});
      }
    }
  };
  each_record(FindingKind::kNotOnRoster,
              [](const RosterEntry* entry, const auto&, const ReadRecord&) { return !entry; });
  each_record(FindingKind::kTicketTwice, [](const RosterEntry*, const auto& group,
                                            const ReadRecord&) { return group.size() > 1; });
  each_record(FindingKind::kNameDiffers,
              [](const RosterEntry* entry, const auto&, const ReadRecord& record) {
                return entry && !SameRosterName(entry->name, record.text.name);
              });
  return findings;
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
