/*
 * Checks what is typed at login, without keeping state: two functions filter single keys and the
 * others work on a whole field's bytes.
 */
#include "login/entry_rules.h"

#include <algorithm>

namespace login {
namespace {

constexpr char kBackspace = 8;
constexpr char kBlank = 0x20;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && s.substr(0, prefix.size()) == prefix;
}

}  // namespace

bool TicketCharAllowed(char c) { return IsDigit(c) || c == kBackspace; }

bool PaperCodeCharAllowed(char c) {
  return IsDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == kBackspace;
}

std::string StripSpaces(std::string_view s) {
  std::string out(s);
  // No code page 936 trail byte is 0x20, so this cannot cut a two-byte character.
  out.erase(std::remove(out.begin(), out.end(), kBlank), out.end());
  return out;
}

bool TicketComplete(std::string_view s) { return s.size() == kTicketLength; }

// Equal strings need only one length check, and two empty fields do not match.
bool TicketsMatch(std::string_view a, std::string_view b) { return a == b && TicketComplete(a); }

bool NameGiven(std::string_view s) { return !StripSpaces(s).empty(); }

bool PaperCodeValid(std::string_view s) {
  const std::string t = StripSpaces(s);
  // Blanks are gone by now, so "V B" counts as 2 bytes and fails, while "VB1" passes and "vb1"
  // matches no prefix.
  if (t.size() <= 2) return false;
  // Prefixes in the order they are tried; anything may follow them.
  for (std::string_view prefix : {"VB", "VC", "VFP", "JAVA"}) {
    if (StartsWith(t, prefix)) return true;
  }
  return false;
}

}  // namespace login
