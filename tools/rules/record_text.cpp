#include "exam_disk/rules/record_text.h"

#include <array>
#include <cstdio>

#include "exam_disk/rules/utf8.h"
#include "platform/cp936.h"

namespace exam_disk {
namespace {

std::string HexByte(unsigned char c, const char* form) {
  char text[8];
  std::snprintf(text, sizeof text, form, c);
  return text;
}

void AppendJsonString(std::string& out, std::string_view key, std::string_view value) {
  out += '"';
  out += key;
  out += "\":\"";
  out += EscapeJson(value);
  out += '"';
}

}  // namespace

TextResult FieldsToUtf8(const disk::DecodedRecord& record) {
  RecordText text;
  const std::array<std::string*, disk::kRecordFields.size()> targets = {&text.ticket, &text.name,
                                                                        &text.paper_code};
  for (const disk::RecordField field : disk::kRecordFields) {
    const std::string& source = disk::FieldBytes(record.fields, field);
    std::size_t bad = 0;
    std::optional<std::string> utf8 = platform::Cp936ToUtf8(source, &bad);
    if (!utf8) {
      const unsigned char c = bad < source.size() ? static_cast<unsigned char>(source[bad]) : 0;
      return disk::RecordProblem{.offset = record.PlaceOf(field).DataCellOffset(bad),
                                 .kind = disk::RecordProblemKind::kNotCp936,
                                 .field = field,
                                 .first = c};
    }
    *targets[disk::FieldIndex(field)] = std::move(*utf8);
  }
  return text;
}

TextResult ReadRecordText(std::string_view file_bytes) {
  const disk::DecodeResult decoded = disk::DecodeLoginRecord(file_bytes);
  if (!decoded.ok()) return decoded.problem();
  return FieldsToUtf8(decoded.value());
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
  // Valid UTF-8 first: what is left to escape are ASCII bytes; the others pass.
  const std::string valid = ValidUtf8(text);
  std::string out;
  out.reserve(valid.size());
  for (const char ch : valid) {
    const auto c = static_cast<unsigned char>(ch);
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
          out += ch;
        }
    }
  }
  return out;
}

}  // namespace exam_disk
