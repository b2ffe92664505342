/*
 * Turns the raw bytes of a login record into UTF-8 text and writes that text as one output line,
 * tab-separated or JSON. ReadRecordText decodes the cells and passes the fields to FieldsToUtf8,
 * which converts them from code page 936 and stops at the first that fails, naming its offset in
 * the file. FormatRecordLine escapes each value for the chosen format, so a tab or line break
 * inside a value cannot split the line.
 */
#include "exam_disk/record_text.h"

#include <array>
#include <cstdio>

#include "platform/cp936.h"

namespace exam_disk {
namespace {

constexpr std::size_t kCellSize = 4;

std::string HexByte(unsigned char c, const char* form) {
  // The longest form used here, a backslash, u and four digits, takes seven bytes with its
  // terminator.
  char text[8];
  std::snprintf(text, sizeof text, form, c);
  return text;
}

// Length of the valid UTF-8 sequence starting at text[i], or 0 when it is not valid
// (overlong forms, surrogates and code points above U+10FFFF are not valid).
std::size_t Utf8SequenceLength(std::string_view text, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
  // 0xC0 and 0xC1 could only start overlong forms of ASCII, so two-byte leads begin at 0xC2.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    // After 0xE0 a second byte below 0xA0 would be overlong, and after 0xED one above 0x9F would
    // encode a surrogate. The limits for 0xF0 and 0xF4 below likewise shut out overlong forms and
    // code points above U+10FFFF.
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // Must come before the second byte is read: a lead byte at the very end of the text has none.
  if (text.size() - i < length) return 0;
  if (byte(i + 1) < low || byte(i + 1) > high) return 0;
  for (std::size_t k = 2; k < length; ++k) {
    if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
  }
  return length;
}

void AppendJsonString(std::string& out, std::string_view key, std::string_view value) {
  out += '"';
  // The key goes out unescaped, so it must hold no quote, backslash or control character.
  out += key;
  out += "\":\"";
  out += EscapeJson(value);
  out += '"';
}

}  // namespace

std::variant<RecordText, RecordProblem> FieldsToUtf8(const disk::LoginFields& fields) {
  // Data cells of each field start after its length cell and those of the fields before.
  const std::array<const std::string*, 3> sources = {&fields.ticket, &fields.name,
                                                     &fields.paper_code};
  const std::array<const char*, 3> names = {"ticket number", "name", "paper code"};
  RecordText text;
  const std::array<std::string*, 3> targets = {&text.ticket, &text.name, &text.paper_code};
  // Tracks the file offset of the current field's first data cell. With a ticket of 3 bytes it
  // goes from 4 to 4 + 12 + 4 = 20 for the name, so a bad second byte of the name is reported at
  // 20 + 4 = 24.
  std::size_t data_start = kCellSize;
  for (std::size_t f = 0; f < sources.size(); ++f) {
    std::size_t bad = 0;
    std::optional<std::string> utf8 = platform::Cp936ToUtf8(*sources[f], &bad);
    if (!utf8) {
      // An index outside the field shows as byte 0x00 instead of reading past the end.
      const unsigned char c =
          bad < sources[f]->size() ? static_cast<unsigned char>((*sources[f])[bad]) : 0;
      return RecordProblem{data_start + kCellSize * bad,
                           std::string("the ") + names[f] +
                               " is not valid code page 936 text (byte " + HexByte(c, "0x%02X") +
                               ")"};
    }
    *targets[f] = std::move(*utf8);
    data_start += kCellSize * sources[f]->size() + kCellSize;
  }
  return text;
}

std::variant<RecordText, RecordProblem> ReadRecordText(std::string_view file_bytes) {
  disk::DecodeResult decoded = disk::DecodeLoginRecord(file_bytes);
  if (!decoded.fields) {
    if (decoded.error) return RecordProblem{decoded.error->offset, decoded.error->reason};
    // Used when the decoder returns neither fields nor an error, so the caller still gets a
    // problem to show.
    return RecordProblem{0, "not a login record"};
  }
  return FieldsToUtf8(*decoded.fields);
}

std::string FormatRecordLine(std::string_view file, const RecordText& text, LineFormat format) {
  std::string line;
  if (format == LineFormat::kTsv) {
    for (std::string_view field : {file, std::string_view(text.ticket), std::string_view(text.name),
                                   std::string_view(text.paper_code)}) {
      if (!line.empty()) line += '\t';
      line += EscapeTsv(field);
    }
  } else {
    line += '{';
    AppendJsonString(line, "file", file);
    line += ',';
    AppendJsonString(line, "ticket", text.ticket);
    line += ',';
    AppendJsonString(line, "name", text.name);
    line += ',';
    AppendJsonString(line, "paper_code", text.paper_code);
    line += '}';
  }
  line += '\n';
  return line;
}

std::string EscapeTsv(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        // Other control bytes become hex, 0x1B giving \x1B. Bytes from 0x80 up are copied as they
        // are, which keeps UTF-8 characters whole.
        if (c < 0x20 || c == 0x7F) {
          out += HexByte(c, "\\x%02X");
        } else {
          out += ch;
        }
    }
  }
  return out;
}

std::string EscapeJson(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      const std::size_t length = Utf8SequenceLength(text, i);
      if (length == 0) {
        // Only one byte is replaced and the scan resumes at the next: 0xC3 followed by "A" gives
        // U+FFFD and then "A", so no valid character after a broken one is lost.
        out += "\xEF\xBF\xBD";  // U+FFFD
        ++i;
      } else {
        out.append(text.substr(i, length));
        i += length;
      }
      continue;
    }
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20 || c == 0x7F) {
          out += HexByte(c, "\\u%04X");
        } else {
          out += static_cast<char>(c);
        }
    }
    ++i;
  }
  return out;
}

}  // namespace exam_disk
