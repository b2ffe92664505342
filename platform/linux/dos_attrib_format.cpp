#include <cstdio>
#include <cstring>

#include "platform/dos_attributes.h"

namespace platform {
namespace {

// Little-endian reads inside the value; false when the value is too short.
bool ReadU16(std::span<const unsigned char> v, std::size_t at, std::uint32_t& out) {
  if (at + 2 > v.size()) return false;
  out = static_cast<std::uint32_t>(v[at]) | (static_cast<std::uint32_t>(v[at + 1]) << 8);
  return true;
}

bool ReadU32(std::span<const unsigned char> v, std::size_t at, std::uint32_t& out) {
  if (at + 4 > v.size()) return false;
  out = static_cast<std::uint32_t>(v[at]) | (static_cast<std::uint32_t>(v[at + 1]) << 8) |
        (static_cast<std::uint32_t>(v[at + 2]) << 16) |
        (static_cast<std::uint32_t>(v[at + 3]) << 24);
  return true;
}

std::size_t Align(std::size_t at, std::size_t to) { return (at + to - 1) / to * to; }

std::optional<std::uint32_t> ParseHex(std::span<const unsigned char> text) {
  if (text.size() < 3 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X')) return std::nullopt;
  std::uint32_t value = 0;
  std::size_t digits = 0;
  for (std::size_t i = 2; i < text.size(); ++i) {
    const unsigned char c = text[i];
    std::uint32_t d;
    if (c >= '0' && c <= '9') {
      d = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      d = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      d = c - 'A' + 10;
    } else {
      break;
    }
    if (++digits > 8) return std::nullopt;
    value = (value << 4) | d;
  }
  if (digits == 0) return std::nullopt;
  return value;
}

// Samba's binary value (NDR, little-endian): a NUL-terminated hex string (empty in older
// writers), then at 2-byte alignment the uint16 version and the uint16 union level,
// which repeats it, then at 4-byte alignment the info of that version:
//   1: attrib first;  2: flags, attrib;  3, 4, 5: valid_flags, attrib, where attrib
//   counts only when valid_flags has bit 0x1.
std::optional<std::uint32_t> ParseBinary(std::span<const unsigned char> v, std::size_t at) {
  std::uint32_t version = 0;
  std::uint32_t level = 0;
  at = Align(at, 2);
  if (!ReadU16(v, at, version) || !ReadU16(v, at + 2, level) || level != version) {
    return std::nullopt;
  }
  const std::size_t info = Align(at + 4, 4);
  std::uint32_t attrib = 0;
  std::uint32_t flags = 0;
  switch (version) {
    case 1:
      if (!ReadU32(v, info, attrib)) return std::nullopt;
      return attrib;
    case 2:
      if (!ReadU32(v, info + 4, attrib)) return std::nullopt;
      return attrib;
    case 3:
    case 4:
    case 5:
      if (!ReadU32(v, info, flags) || !ReadU32(v, info + 4, attrib)) return std::nullopt;
      if ((flags & 0x1) == 0) return std::nullopt;
      return attrib;
    default:
      return std::nullopt;
  }
}

}  // namespace

std::optional<std::uint32_t> ParseDosAttrib(std::span<const unsigned char> value) {
  if (value.empty()) return std::nullopt;
  const void* nul = std::memchr(value.data(), '\0', value.size());
  const std::size_t text_size =
      nul != nullptr ? static_cast<const unsigned char*>(nul) - value.data() : value.size();
  const std::span<const unsigned char> text = value.first(text_size);
  if (text_size + 1 < value.size()) {
    if (const auto binary = ParseBinary(value, text_size + 1)) return binary;
  }
  return ParseHex(text);
}

std::string FormatDosAttrib(std::uint32_t attributes) {
  char text[16];
  const int n = std::snprintf(text, sizeof text, "0x%x", static_cast<unsigned>(attributes));
  std::string value(text, static_cast<std::size_t>(n));
  value.push_back('\0');
  return value;
}

}  // namespace platform
