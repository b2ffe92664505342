#pragma once

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "exam_disk/rules/roster.h"

namespace exam_disk {

// A collection is a folder of login records copied byte for byte from the candidates'
// disks, one file each. Its state is only its files: it can be resumed at any time, and
// two collections merge by copying one folder's files into the other.

// The name of a collected record: "TICKET_VOLUME_HASH.nam", where
//   TICKET is the record's ticket number when it decodes to one made of ASCII letters and
//          digits (at most 20), else "undecoded" (a record that does not decode) or
//          "ticket" (one whose ticket number is no such text);
//   VOLUME is the stick's own identity, its file system's serial number or UUID as blkid
//          shows it ("1A2B-3C4D"), letters, digits and "-" only (at most 36), or "folder"
//          for a drive A: that is a plain folder or whose identity is unknown;
//   HASH   is the first 8 hex digits of the SHA-256 of the record's bytes (sha256sum).
// The same record from the same stick always gets the same name, so collecting it again
// adds nothing and merged folders agree; a different record (another login, or the same
// login from another stick) gets another. Only names FAT and every Linux file system keep.
std::string CollectedName(std::optional<std::string_view> ticket, std::string_view volume,
                          std::string_view record_bytes);

// The name to try after `name` when a file of that name holds other bytes (an 8-digit
// hash shared by two records): "…_HASH-2.nam", "…_HASH-3.nam", … for attempt 2, 3, ….
std::string CollectedNameAttempt(std::string_view name, unsigned attempt);

// Whether an entry of a collection folder is a collected record: a name ending in ".nam"
// (any case) that is not hidden (temporaries begin with ".").
bool IsCollectedRecordName(std::string_view name);

// What collect does with the disk in drive A:, from what it found there.
enum class DiskVerdict {
  kCollect,      // a login record, whole or not (one that does not decode is evidence)
  kExamRunning,  // a run tag: exam-login runs on it, or did not end normally
  kNoRecord,     // no login record
  kInterrupted,  // a login that left nothing to keep: an empty record, or its temporary only
};

struct DiskSighting {
  bool run_tag = false;
  std::optional<std::size_t> record_size;  // the login record's, when there is one
  bool record_temporary = false;           // the record writer's temporary is there
};

DiskVerdict DecideDisk(const DiskSighting& sighting);

// How far a collection is: "12/30" against a roster (candidates of the roster with a
// record in the collection, of all on the roster), else "12" (ticket numbers collected).
struct Progress {
  std::size_t collected = 0;
  std::optional<std::size_t> of;
};
Progress CollectionProgress(const std::set<std::string, std::less<>>& tickets,
                            const std::optional<std::vector<RosterEntry>>& roster);
std::string ProgressText(const Progress& progress);

}  // namespace exam_disk
