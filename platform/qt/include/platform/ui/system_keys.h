#pragma once

class QKeyEvent;
class QWidget;

namespace platform::ui {

// A key held with Alt, and not with Ctrl too, is a system key: a command for the window
// system, never a character. AltGr, which types characters on some layouts, is not Alt
// (Qt reports it as the group switch).
bool IsSystemKey(const QKeyEvent& event);

// Whether a key press types a character: printable characters and the control characters
// of Backspace, Enter, Esc and Ctrl+letter. Delete edits, it types nothing.
bool TypesCharacter(const QKeyEvent& event);

// Makes a plain edit or text box of the window library take no character from a system
// key, as the single-line edit does (LineEdit); its other keys are untouched.
void RefuseSystemKeys(QWidget& edit);

}  // namespace platform::ui
