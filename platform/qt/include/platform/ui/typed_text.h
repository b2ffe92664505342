#pragma once

#include <QString>
#include <functional>

namespace platform::ui {

// A key-press hook in the window library's shape: it sees one typed character as a code
// page 936 byte and may replace it, or discard it by setting it to 0. A Chinese
// character reaches it as its two bytes, one call each, as an input method hands a
// double-byte character to a code page 936 program.
using KeyPressHook = std::function<void(char& key)>;

// Runs hook over what a key press or an input-method commit would put into a field and
// returns what is left of it. Every byte of a character reaches the hook; the character
// is kept only when every byte comes back from the hook non-zero and the bytes still form a
// character of code page 936; a character that code page cannot hold is dropped without reaching
// the hook.
QString FilterTypedText(const QString& typed, const KeyPressHook& hook);

// The field's upper-case conversion: each letter whose single upper-case form code page
// 936 also holds is replaced by it ("a" -> "A", full-width "ａ" -> "Ａ"); a letter whose
// capital code page 936 lacks ("ü") stays as typed, so that upper-casing never makes a
// name impossible to store.
QString UpperCaseLetters(const QString& text);

// True when every character of text has a code page 936 form.
bool Cp936Holds(const QString& text);

}  // namespace platform::ui
