#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "exam_disk/probes/collection_folder.h"
#include "exam_disk/rules/collection.h"
#include "exam_disk/rules/roster.h"

namespace exam_disk {

// What a collection folder holds, as collect needs it: the ticket numbers of its records
// and which files hold each. A file that does not decode holds none.
struct CollectionState {
  std::map<std::string, std::vector<std::string>, std::less<>> names_by_ticket;
  std::size_t records = 0;

  std::set<std::string, std::less<>> Tickets() const;
  void Add(const std::optional<std::string>& ticket, const std::string& name);
};

// Reads every record of the folder; kErrorSuccess or why the folder could not be listed.
[[nodiscard]] platform::WinError LoadCollection(const CollectionFolder& folder,
                                                CollectionState& state);

// Whether a record of the folder holds exactly these bytes (found); kErrorSuccess or why
// the folder could not be listed.
[[nodiscard]] platform::WinError FindInCollection(const CollectionFolder& folder,
                                                  const std::string& bytes, bool& found);

// What one collect run did, for its summary.
struct CollectTally {
  std::size_t added = 0;
  std::size_t already = 0;
  std::size_t not_collected = 0;
};

// The summary lines: this run's disks, the collection's records and, with a roster, how
// many of its candidates are collected and missing (each missing one listed with
// list_missing).
void PrintCollectSummary(const CollectTally& tally, const CollectionFolder& folder,
                         const CollectionState& state,
                         const std::optional<std::vector<RosterEntry>>& roster, bool list_missing,
                         std::ostream& out);

}  // namespace exam_disk
