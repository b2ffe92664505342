#include "exam_disk/rules/roster.h"

#include <algorithm>
#include <map>
#include <optional>

#include "exam_disk/rules/utf8.h"
#include "exam_disk/words/staff_text.h"
#include "platform/cp936.h"

namespace exam_disk {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::string_view TrimBlanks(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

std::size_t LineOfOffset(std::string_view text, std::size_t offset) {
  return 1 + static_cast<std::size_t>(std::count(
                 text.begin(), text.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
}

// The roster's text in UTF-8, or the line where it is neither UTF-8 nor code page 936.
disk::Result<std::string, RosterProblem> RosterUtf8(std::string_view bytes) {
  if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) {
    return RosterProblem{1, StaffText("the roster is UTF-16 text: save it as CSV in UTF-8 or GBK")};
  }
  if (bytes.starts_with(kByteOrderMark)) bytes.remove_prefix(kByteOrderMark.size());
  if (IsUtf8(bytes)) return std::string(bytes);
  std::size_t bad = 0;
  std::optional<std::string> utf8 = platform::Cp936ToUtf8(bytes, &bad);
  if (!utf8) {
    return RosterProblem{LineOfOffset(bytes, std::min(bad, bytes.size())),
                         StaffText("the text is neither UTF-8 nor GBK")};
  }
  return std::move(*utf8);
}

// The fields of one line, or nullopt when a quoted field is not closed.
std::optional<std::vector<std::string>> SplitLine(std::string_view line, char separator) {
  std::vector<std::string> fields;
  std::string field;
  std::size_t i = 0;
  for (;;) {
    // Blanks before a quoted field are those of a spreadsheet's "a, "b"" form.
    std::size_t start = i;
    while (start < line.size() && line[start] == ' ') ++start;
    if (start < line.size() && line[start] == '"') {
      i = start + 1;
      for (;;) {
        if (i >= line.size()) return std::nullopt;
        if (line[i] == '"') {
          if (i + 1 < line.size() && line[i + 1] == '"') {
            field += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        field += line[i++];
      }
      // What follows the closing quote up to the separator, blanks aside, is kept too.
      while (i < line.size() && line[i] != separator) field += line[i++];
    } else {
      while (i < line.size() && line[i] != separator) field += line[i++];
    }
    fields.push_back(std::move(field));
    field.clear();
    if (i >= line.size()) break;
    ++i;  // the separator
  }
  return fields;
}

bool IsTicket(std::string_view text) {
  return text.size() == 10 &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool HoldsDigit(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

RosterResult ParseRoster(std::string_view bytes) {
  const auto text = RosterUtf8(bytes);
  if (!text.ok()) return text.problem();
  std::string_view rest = text.value();

  std::vector<RosterEntry> entries;
  std::map<std::string, std::size_t, std::less<>> line_of_ticket;
  std::optional<char> separator;
  bool first = true;
  for (std::size_t number = 1; !rest.empty(); ++number) {
    const std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (TrimBlanks(line).empty()) continue;
    if (!separator) separator = line.find('\t') != std::string_view::npos ? '\t' : ',';

    std::optional<std::vector<std::string>> fields = SplitLine(line, *separator);
    if (!fields) return RosterProblem{number, StaffText("a quoted field is not closed")};
    while (fields->size() > 2 && TrimBlanks(fields->back()).empty()) fields->pop_back();
    const bool was_first = std::exchange(first, false);
    if (was_first && !HoldsDigit((*fields)[0])) continue;  // a heading
    if (fields->size() != 2) {
      return RosterProblem{
          number, *separator == '\t'
                      ? StaffText("expected a ticket number and a name separated by a tab")
                      : StaffText("expected a ticket number and a name separated by a comma")};
    }
    const std::string ticket(TrimBlanks((*fields)[0]));
    if (!IsTicket(ticket)) {
      // TRANSLATORS: the ticket number as the roster gives it.
      return RosterProblem{
          number, Fill(StaffText("the ticket number '%s' is not 10 digits (a spreadsheet may "
                                 "have dropped its leading zeros)"),
                       {ticket})};
    }
    if (const auto it = line_of_ticket.find(ticket); it != line_of_ticket.end()) {
      // TRANSLATORS: the ticket number, then the line that lists it first.
      return RosterProblem{number, Fill(StaffText("the ticket number %1$s is on line %2$s already"),
                                        {ticket, std::to_string(it->second)})};
    }
    line_of_ticket.emplace(ticket, number);
    entries.push_back({ticket, std::string(TrimBlanks((*fields)[1])), number});
  }
  return entries;
}

std::string RosterProblemText(const RosterProblem& problem) {
  // TRANSLATORS: a line number of the roster file, then what is wrong there.
  return Fill(StaffText("line %1$s: %2$s"), {std::to_string(problem.line), problem.reason});
}

}  // namespace exam_disk
