#pragma once

#include <optional>
#include <string>

#include "exam_disk/commands/prepare_stick.h"

namespace exam_disk {

// What prepare was told about a login record on the stick it erases.
struct RecordOptions {
  std::optional<std::string> collected_in;  // --collected-in FOLDER
  bool discard = false;                     // --discard-record
};

// prepare's refusal of a stick that holds a login record nobody collected: erased only
// when the collection named holds the record's bytes, or with --discard-record. The
// refusal says which of the two would let it go on.
PrepareOptions::Refusal RecordRefusal(const RecordOptions& options);

}  // namespace exam_disk
