#pragma once

#include <string>
#include <string_view>

namespace login {

// Rules for what the candidate types, on code page 936 byte strings: lengths count
// bytes, comparisons are exact.
inline constexpr std::size_t kTicketLength = 10;

bool TicketCharAllowed(char c);
bool PaperCodeCharAllowed(char c);
std::string StripSpaces(std::string_view s);
bool TicketComplete(std::string_view s);
bool TicketsMatch(std::string_view a, std::string_view b);
bool NameGiven(std::string_view s);
bool PaperCodeValid(std::string_view s);

}  // namespace login
