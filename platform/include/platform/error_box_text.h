#pragma once

#include <string>

namespace platform {

// The text the error box shows for an error's code page 936 text: a full stop is
// appended when the last character's code is above that of '.', comparing bytes as
// unsigned. For a two-byte last character its lead byte counts, so a text ending in a
// Chinese character always gets one; a text ending in '.' or '!' (or empty) gets none.
std::string ErrorBoxText(std::string cp936_text);

}  // namespace platform
