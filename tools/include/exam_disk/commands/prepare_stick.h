#pragma once

#include <functional>
#include <optional>
#include <string>

#include "exam_disk/commands/arguments.h"
#include "exam_disk/probes/held_stick.h"

namespace exam_disk {

// How one stick's preparation ended.
enum class PrepareOutcome {
  kPrepared,  // an exam disk now, and checked
  kRefused,   // not erased: it may not be, or it changed while the question waited
  kDeclined,  // not erased: the staff said no (or nothing)
  kFailed,    // erasing or checking it went wrong; it may be half-made
};
struct PrepareResult {
  PrepareOutcome outcome = PrepareOutcome::kRefused;
  // Why it was not prepared, in the staff's words, on one line (the first reason when there
  // are several); empty when prepared.
  std::string reason;
  int ExitStatus() const;  // 0 prepared, else 1
};

struct PrepareOptions {
  bool assume_yes = false;
  // One more reason to refuse a stick, asked on the held stick whenever nothing else
  // refuses it, before the question and again after the answer: its text in the staff's
  // words, or nullopt.
  using Refusal = std::function<std::optional<std::string>(const HeldStick&, const StickSurvey&)>;
  Refusal refusal;
};

// Prepares a stick that the caller opened (HeldStick::Open): surveys it, shows what it is
// and how the file system goes on it (on io.out; refusals on io.err), asks on io.in unless
// assume_yes, surveys it again and refuses when anything differs from what was shown, then
// writes the new file system through the held descriptor only and checks it.
PrepareResult PrepareHeldStick(const HeldStick& stick, const PrepareOptions& options,
                               const ToolIo& io);

// The same for the device a path names (the disk or its partition), opened here; a path
// that is no block device, or a device that cannot be opened, is refused with the reason.
PrepareResult PrepareStickAt(const std::string& device_path, const PrepareOptions& options,
                             const ToolIo& io);

}  // namespace exam_disk
