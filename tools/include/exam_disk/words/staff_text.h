#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace exam_disk {

// The text domain of the staff's message catalogue (exam-disk.mo). exam-disk binds it to
// its catalogue folder and the user's locale at start; unbound, every text stays English.
inline constexpr const char* kStaffTextDomain = "exam-disk";

// Marks a literal as a message of the catalogue where it is not translated on the spot (a
// table of texts translated where they are shown); its name is the other keyword for
// xgettext.
#define N_(text) text

// Every text that exam-disk shows staff is written in English as one whole sentence and
// passed through this function as a literal (its name is the keyword for xgettext): the
// text's translation in the staff's language, else msgid itself. msgid must outlive the
// result.
const char* StaffText(const char* msgid);

// pattern with each "%s" replaced by the next value, "%N$s" by the N-th (from 1) and "%%"
// by "%", as printf does for strings, so that a translation may reorder the values. A
// directive without a value is left as it is.
std::string Fill(std::string_view pattern, std::initializer_list<std::string_view> values);

}  // namespace exam_disk
