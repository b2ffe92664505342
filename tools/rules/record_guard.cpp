/*
 * Decides whether a stick's record may be erased: an absent record or an explicit discard allows
 * it outright, otherwise only a readable record found in the collection may go.
 */
#include "exam_disk/rules/record_guard.h"

namespace exam_disk {

RecordGuard GuardRecord(StickRecordState state, const RecordPermission& permission) {
  if (state == StickRecordState::kNone || permission.discard) return RecordGuard::kMayErase;
  if (state == StickRecordState::kUnreadable) return RecordGuard::kUnknown;
  if (!permission.in_collection) return RecordGuard::kNotCollected;
  return *permission.in_collection ? RecordGuard::kMayErase : RecordGuard::kNotInCollection;
}

}  // namespace exam_disk
