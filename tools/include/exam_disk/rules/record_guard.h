#pragma once

#include <optional>

namespace exam_disk {

// What a stick about to be erased holds where exam-login writes its login record.
enum class StickRecordState {
  kNone,        // no record (no FAT file system, no file, or an empty one: nothing to keep)
  kRecord,      // a record's bytes, whole or not (one that does not decode is evidence too)
  kUnreadable,  // its file system or the record cannot be read: whether it holds one is unknown
};

// What the staff said may become of that record.
struct RecordPermission {
  // With --collected-in: whether that collection holds the record's bytes.
  std::optional<bool> in_collection;
  bool discard = false;  // --discard-record
};

// Whether the stick may be erased, and if not, why.
enum class RecordGuard {
  kMayErase,
  kNotCollected,     // a record, no --collected-in: collect it, or discard it
  kNotInCollection,  // a record that the collection named does not hold
  kUnknown,          // it could not be told whether there is a record
};

// Nothing removes a record nobody collected: a stick with one is erased only when the
// collection named holds its bytes, or when the staff said to discard it.
RecordGuard GuardRecord(StickRecordState state, const RecordPermission& permission);

}  // namespace exam_disk
