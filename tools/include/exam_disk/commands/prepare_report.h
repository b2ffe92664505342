#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "exam_disk/probes/held_stick.h"

namespace exam_disk {

// The lines that show a stick before it is erased: the device with its vendor, model and
// size, and where the file system goes (or why the layout does not fit).
void PrintStick(const HeldStick& stick, const StickSurvey& survey, std::ostream& out);

// Each refusal in the staff's words, with what uses the stick.
std::vector<std::string> RefusalTexts(const std::vector<Refusal>& refusals,
                                      const StickLayout& layout);

// How the stick changed while the question waited.
std::string ChangeText(const std::vector<IdentityChange>& changes);

// "exam-disk: prepare: /dev/sdb: " and the text, on err.
void SayAbout(std::ostream& err, const BlockDevice& device, const std::string& text);

}  // namespace exam_disk
