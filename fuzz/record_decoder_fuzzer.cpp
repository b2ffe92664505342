// libFuzzer target: disk::DecodeLoginRecord on untrusted bytes, and exam-disk's
// conversion and output formatting of what it decodes. Aborts when an invariant fails.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "disk/record_layout.h"
#include "exam_disk/rules/record_text.h"

namespace {

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "invariant failed: %s\n", what);
    std::abort();
  }
}

bool IsValidUtf8(std::string_view s) {
  // EscapeJson keeps valid UTF-8 as it is, so escaping a text without control bytes or
  // quotes must give it back exactly when it is valid.
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t n = c < 0x80                 ? 1
                    : c >= 0xC2 && c <= 0xDF ? 2
                    : c >= 0xE0 && c <= 0xEF ? 3
                    : c >= 0xF0 && c <= 0xF4 ? 4
                                             : 0;
    if (n == 0 || s.size() - i < n) return false;
    std::uint32_t cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
    for (std::size_t k = 1; k < n; ++k) {
      const auto t = static_cast<unsigned char>(s[i + k]);
      if ((t & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (t & 0x3F);
    }
    static constexpr std::uint32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += n;
  }
  return true;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Reverses EscapeTsv; nullopt for anything EscapeTsv never writes.
std::optional<std::string> UnescapeTsv(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x20 || c == 0x7F) return std::nullopt;
    if (c != '\\') {
      out += s[i];
      continue;
    }
    if (++i == s.size()) return std::nullopt;
    switch (s[i]) {
      case '\\':
        out += '\\';
        break;
      case 't':
        out += '\t';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 'x': {
        if (s.size() - i < 3) return std::nullopt;
        const int hi = HexValue(s[i + 1]), lo = HexValue(s[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        break;
      }
      default:
        return std::nullopt;
    }
  }
  return out;
}

// Parses one JSON string starting at s[pos] (the opening quote); moves pos past it.
std::optional<std::string> ParseJsonString(std::string_view s, std::size_t& pos) {
  if (pos >= s.size() || s[pos] != '"') return std::nullopt;
  std::string out;
  for (++pos; pos < s.size(); ++pos) {
    const auto c = static_cast<unsigned char>(s[pos]);
    if (c == '"') {
      ++pos;
      return out;
    }
    if (c < 0x20) return std::nullopt;  // JSON forbids raw control characters
    if (c != '\\') {
      out += s[pos];
      continue;
    }
    if (++pos == s.size()) return std::nullopt;
    switch (s[pos]) {
      case '"':
        out += '"';
        break;
      case '\\':
        out += '\\';
        break;
      case '/':
        out += '/';
        break;
      case 'b':
        out += '\b';
        break;
      case 'f':
        out += '\f';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 't':
        out += '\t';
        break;
      case 'u': {
        if (s.size() - pos < 5) return std::nullopt;
        int value = 0;
        for (std::size_t k = 1; k <= 4; ++k) {
          const int h = HexValue(s[pos + k]);
          if (h < 0) return std::nullopt;
          value = value * 16 + h;
        }
        if (value >= 0x80) return std::nullopt;  // EscapeJson escapes only ASCII this way
        out += static_cast<char>(value);
        pos += 4;
        break;
      }
      default:
        return std::nullopt;
    }
  }
  return std::nullopt;
}

// Parses {"file":…,"ticket":…,"name":…,"paper_code":…}\n back into its four values.
std::optional<std::vector<std::string>> ParseJsonLine(std::string_view line) {
  static constexpr const char* kKeys[] = {"file", "ticket", "name", "paper_code"};
  std::size_t pos = 0;
  if (line.empty() || line[pos++] != '{') return std::nullopt;
  std::vector<std::string> values;
  for (std::size_t k = 0; k < 4; ++k) {
    if (k > 0 && (pos >= line.size() || line[pos++] != ',')) return std::nullopt;
    const std::optional<std::string> key = ParseJsonString(line, pos);
    if (!key || *key != kKeys[k]) return std::nullopt;
    if (pos >= line.size() || line[pos++] != ':') return std::nullopt;
    std::optional<std::string> value = ParseJsonString(line, pos);
    if (!value) return std::nullopt;
    values.push_back(std::move(*value));
  }
  if (line.substr(pos) != "}\n") return std::nullopt;
  return values;
}

std::vector<std::string> Split(std::string_view s, char sep) {
  std::vector<std::string> parts(1);
  for (char c : s) {
    if (c == sep) {
      parts.emplace_back();
    } else {
      parts.back() += c;
    }
  }
  return parts;
}

void CheckEscapes(std::string_view text) {
  const std::optional<std::string> back = UnescapeTsv(exam_disk::EscapeTsv(text));
  Check(back && *back == text, "EscapeTsv is reversible and leaves no control bytes");
  const std::string json = exam_disk::EscapeJson(text);
  Check(IsValidUtf8(json), "EscapeJson gives valid UTF-8");
  if (IsValidUtf8(text)) {
    const std::string quoted = "\"" + json + "\"";
    std::size_t pos = 0;
    const std::optional<std::string> parsed = ParseJsonString(quoted, pos);
    Check(parsed && *parsed == text && pos == quoted.size(), "EscapeJson of UTF-8 round-trips");
  }
}

void CheckLines(std::string_view file, const exam_disk::RecordText& text) {
  const std::vector<std::string> expected = {std::string(file), text.ticket, text.name,
                                             text.paper_code};
  const std::string tsv = exam_disk::FormatRecordLine(file, text, exam_disk::LineFormat::kTsv);
  Check(!tsv.empty() && tsv.back() == '\n', "TSV line ends in a line feed");
  const std::vector<std::string> columns =
      Split(std::string_view(tsv).substr(0, tsv.size() - 1), '\t');
  Check(columns.size() == 4, "TSV line has four columns");
  for (std::size_t k = 0; k < 4; ++k) {
    const std::optional<std::string> back = UnescapeTsv(columns[k]);
    Check(back && *back == expected[k], "TSV column gives its field back");
  }
  const std::string json = exam_disk::FormatRecordLine(file, text, exam_disk::LineFormat::kJson);
  Check(IsValidUtf8(json), "JSON line is valid UTF-8");
  std::optional<std::vector<std::string>> values = ParseJsonLine(json);
  Check(values.has_value(), "JSON line parses");
  // A file name that is not UTF-8 comes out with U+FFFD in place of its bad bytes.
  if (!IsValidUtf8(file)) (*values)[0] = expected[0];
  Check(*values == expected, "JSON line gives its fields back");
}

// True when the cell at `offset` lies within the file and holds `value`.
bool CellIs(std::string_view bytes, std::size_t offset, std::uint32_t value) {
  return offset <= bytes.size() && bytes.size() - offset >= disk::kCellSize &&
         bytes.substr(offset, disk::kCellSize) == disk::CellBytes(value);
}

// The places the decoder reports tile the file: each length cell follows the field before
// and holds its field's length, the data cells follow it, one per byte, each holding its
// byte masked, and the last field's data end the file.
void CheckPlaces(std::string_view bytes, const disk::DecodedRecord& record) {
  std::size_t next = 0;
  for (const disk::RecordField field : disk::kRecordFields) {
    const std::string& text = disk::FieldBytes(record.fields, field);
    const disk::FieldPlace& place = record.PlaceOf(field);
    Check(place.length_offset == next, "a length cell follows the field before");
    Check(CellIs(bytes, place.length_offset, static_cast<std::uint32_t>(text.size())),
          "the length cell holds the field's length");
    Check(place.data_offset == place.length_offset + disk::kCellSize,
          "the data cells follow the length cell");
    for (std::size_t i = 0; i < text.size(); ++i) {
      Check(CellIs(bytes, place.DataCellOffset(i),
                   static_cast<unsigned char>(text[i]) ^ disk::RecordMask()),
            "a data cell holds its byte masked");
    }
    next = place.DataCellOffset(text.size());
  }
  Check(next == bytes.size(), "the paper code's data end the file");
}

// True when `offset` is the offset of one of the record's data cells.
bool IsDataCell(const disk::DecodedRecord& record, std::size_t offset) {
  for (const disk::RecordField field : disk::kRecordFields) {
    const disk::FieldPlace& place = record.PlaceOf(field);
    const std::size_t end = place.DataCellOffset(disk::FieldBytes(record.fields, field).size());
    if (offset >= place.data_offset && offset < end &&
        (offset - place.data_offset) % disk::kCellSize == 0) {
      return true;
    }
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const disk::DecodeResult decoded = disk::DecodeLoginRecord(bytes);
  const exam_disk::TextResult text = exam_disk::ReadRecordText(bytes);

  if (!decoded.ok()) {
    const disk::RecordProblem& problem = decoded.problem();
    Check(problem.offset <= size, "problem offset within the file");
    Check(problem.offset % disk::kCellSize == 0, "problem offset at a cell");
    Check(!exam_disk::ProblemReason(problem).empty(), "problem has a reason");
    Check(!text.ok() && text.problem() == problem, "tool reports the decoder's problem");
  } else {
    const disk::DecodedRecord& record = decoded.value();
    const disk::LoginFields& f = record.fields;
    // Re-encoding what was decoded gives the file back, byte for byte.
    Check(disk::LoginRecordBytes(f.ticket, f.name, f.paper_code) == bytes,
          "re-encoding gives the input back");
    Check(size == 12 + 4 * (f.ticket.size() + f.name.size() + f.paper_code.size()),
          "size is 12 + 4 per byte");
    CheckPlaces(bytes, record);

    if (!text.ok()) {
      // A bad code page 936 byte is reported at one of the fields' data cells.
      Check(IsDataCell(record, text.problem().offset), "cp936 problem at a data cell");
    } else {
      const exam_disk::RecordText& fields = text.value();
      Check(
          IsValidUtf8(fields.ticket) && IsValidUtf8(fields.name) && IsValidUtf8(fields.paper_code),
          "converted fields are UTF-8");
      CheckLines("seed/test20.nam", fields);
    }
  }

  // The same bytes as a file name (which may be any bytes on Linux).
  CheckEscapes(bytes);
  if (text.ok()) CheckLines(bytes, text.value());
  return 0;
}
