#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace disk {

// Every text that exam-disk shows staff is written in English as one whole sentence and
// passed through this function as a literal, so that looking the texts up in a
// translation changes this function alone (its name is the keyword for xgettext). For
// now it returns its argument.
std::string StaffText(const char* text);

// `text` with each placeholder %1 to %9 replaced by the value of that number, counted in
// the order given. A placeholder without a value, and any other "%", stays as it is.
std::string FillIn(std::string_view text, std::initializer_list<std::string_view> values);

}  // namespace disk
