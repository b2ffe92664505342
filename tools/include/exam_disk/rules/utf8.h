#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace exam_disk {

// Length of the valid UTF-8 sequence starting at text[i], or 0 when it is not valid
// (overlong forms, surrogates and code points above U+10FFFF are not valid).
std::size_t Utf8SequenceLength(std::string_view text, std::size_t i);

// Whether every byte of text belongs to a valid UTF-8 sequence.
bool IsUtf8(std::string_view text);

// text with each byte that is not part of a valid UTF-8 sequence replaced by U+FFFD.
std::string ValidUtf8(std::string_view text);

// The number of characters (code points) of valid UTF-8 text.
std::size_t Utf8Characters(std::string_view text);

}  // namespace exam_disk
