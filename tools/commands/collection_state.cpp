#include "exam_disk/commands/collection_state.h"

#include "exam_disk/rules/record_text.h"
#include "exam_disk/words/staff_text.h"

namespace exam_disk {

std::set<std::string, std::less<>> CollectionState::Tickets() const {
  std::set<std::string, std::less<>> tickets;
  for (const auto& [ticket, names] : names_by_ticket) tickets.insert(ticket);
  return tickets;
}

void CollectionState::Add(const std::optional<std::string>& ticket, const std::string& name) {
  ++records;
  if (ticket) names_by_ticket[*ticket].push_back(name);
}

namespace {

// Calls visit(name, bytes) for each record of the folder, bytes nullopt for one that
// cannot be read, until visit returns false; kErrorSuccess or why the folder could not be
// listed.
template <typename Visit>
platform::WinError ForEachRecord(const CollectionFolder& folder, Visit visit) {
  std::vector<std::string> names;
  if (const platform::WinError error = folder.RecordNames(names);
      error != platform::kErrorSuccess) {
    return error;
  }
  for (const std::string& name : names) {
    std::string bytes;
    const bool read = folder.Read(name, bytes) == platform::kErrorSuccess;
    if (!visit(name, read ? std::optional<std::string>(std::move(bytes)) : std::nullopt)) break;
  }
  return platform::kErrorSuccess;
}

}  // namespace

platform::WinError LoadCollection(const CollectionFolder& folder, CollectionState& state) {
  state = {};
  return ForEachRecord(folder,
                       [&](const std::string& name, const std::optional<std::string>& bytes) {
                         std::optional<std::string> ticket;
                         if (bytes) {
                           if (const TextResult text = ReadRecordText(*bytes); text.ok())
                             ticket = text.value().ticket;
                         }
                         state.Add(ticket, name);
                         return true;
                       });
}

platform::WinError FindInCollection(const CollectionFolder& folder, const std::string& bytes,
                                    bool& found) {
  found = false;
  return ForEachRecord(folder, [&](const std::string&, const std::optional<std::string>& held) {
    found = held == bytes;
    return !found;
  });
}

void PrintCollectSummary(const CollectTally& tally, const CollectionFolder& folder,
                         const CollectionState& state,
                         const std::optional<std::vector<RosterEntry>>& roster, bool list_missing,
                         std::ostream& out) {
  out << Fill(StaffText("disks: %1$s collected, %2$s already collected, %3$s not collected"),
              {std::to_string(tally.added), std::to_string(tally.already),
               std::to_string(tally.not_collected)})
      << '\n';
  // TRANSLATORS: the collection's folder, then how many records and ticket numbers it holds.
  out << Fill(StaffText("collection %1$s: %2$s records, %3$s ticket numbers"),
              {EscapeTsv(folder.path().string()), std::to_string(state.records),
               std::to_string(state.names_by_ticket.size())})
      << '\n';
  if (!roster) return;
  std::vector<const RosterEntry*> missing;
  for (const RosterEntry& entry : *roster) {
    if (!state.names_by_ticket.contains(entry.ticket)) missing.push_back(&entry);
  }
  out << Fill(StaffText("roster: %1$s candidates, %2$s collected, %3$s missing"),
              {std::to_string(roster->size()), std::to_string(roster->size() - missing.size()),
               std::to_string(missing.size())})
      << '\n';
  if (!list_missing) return;
  for (const RosterEntry* entry : missing) {
    // TRANSLATORS: a candidate of the roster whose record is not collected: ticket, name.
    out << "  " << Fill(StaffText("missing: %1$s %2$s"), {entry->ticket, EscapeTsv(entry->name)})
        << '\n';
  }
}

}  // namespace exam_disk
