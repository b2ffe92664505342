#include "platform/error_box_text.h"

namespace platform {

namespace {

// The code page 936 lead bytes; the byte after one belongs to the same character.
bool IsLeadByte(unsigned char byte) { return byte >= 0x81 && byte <= 0xFE; }

}  // namespace

std::string ErrorBoxText(std::string cp936_text) {
  if (cp936_text.empty()) return cp936_text;
  // Walk the characters from the start: a trail byte can look like a single-byte
  // character, so only a walk from the start tells where the last character begins.
  std::size_t last = 0;
  for (std::size_t i = 0; i < cp936_text.size();) {
    last = i;
    const bool pair =
        IsLeadByte(static_cast<unsigned char>(cp936_text[i])) && i + 1 < cp936_text.size();
    i += pair ? 2 : 1;
  }
  if (static_cast<unsigned char>(cp936_text[last]) > static_cast<unsigned char>('.')) {
    cp936_text += '.';
  }
  return cp936_text;
}

}  // namespace platform
