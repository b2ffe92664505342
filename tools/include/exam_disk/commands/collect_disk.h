#pragma once

#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "exam_disk/commands/collection_state.h"
#include "exam_disk/probes/collection_folder.h"
#include "exam_disk/rules/roster.h"
#include "platform/drive.h"

namespace exam_disk {

// Where collect is putting records, and what it knows of them.
struct Collection {
  const CollectionFolder& folder;
  CollectionState& state;
  const std::optional<std::vector<RosterEntry>>& roster;
  // The roster's entry for each ticket number.
  std::map<std::string, const RosterEntry*, std::less<>> index;
};

// What happened to one disk.
enum class DiskResult { kAdded, kAlready, kNotCollected };
struct DiskOutcome {
  DiskResult result = DiskResult::kNotCollected;
  bool flagged = false;  // something for the marking side to look into
  void CountIn(CollectTally& tally) const;
};

// Collects the login record of the disk at drive A: into the collection, with its lines
// on out (and the collection's failures on err).
DiskOutcome CollectDisk(const platform::DriveA& drive, Collection& collection, std::ostream& out,
                        std::ostream& err);

// collect --each: the sticks labelled EXAMDISK as they are plugged in, until Ctrl-C or the
// end of the input; then the summary, with who is missing. Returns the exit status.
int CollectEachCommand(Collection& collection, std::ostream& out, std::ostream& err);

}  // namespace exam_disk
