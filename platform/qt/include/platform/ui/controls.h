#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class QFrame;
class QLineEdit;
class QTextEdit;
class QPushButton;
class QWidget;

namespace platform::ui {

// The window library's named colours.
inline const QColor kRed{255, 0, 0};
inline const QColor kGreen{0, 128, 0};
inline const QColor kBlue{0, 0, 255};
// Classic system colours that Qt's palette lacks.
inline const QColor kScrollBarColor{200, 200, 200};
inline const QColor kActiveBorderColor{212, 208, 200};
// The system's button-face colour, from the Qt palette.
QColor ButtonFaceColor();

// A font by face name (UTF-8, as the forms name it), character height in pixels, bold.
QFont MakeFont(std::string_view face, int pixel_height, bool bold = false);

// A code page 936 byte string as Qt text; bytes that are not code page 936 show as U+FFFD.
QString FromCp936(std::string_view cp936);
// A caption fixed in the program (a window title, a label, a button), written in UTF-8:
// shown as the code page 936 text it is. A character that code page lacks aborts, as
// Cp936Literal does: a fault of the build.
QString FixedCaption(std::string_view utf8);

// Places a control relative to its parent's client area.
void SetBounds(QWidget& control, int left, int top, int width, int height);
// The text colour of a control (text of edits and memos, caption of buttons and labels).
void SetTextColor(QWidget& control, const QColor& color);
// The background colour of an edit or memo.
void SetFieldColor(QWidget& control, const QColor& color);
// A control that the keyboard's Tab skips but a click still focuses.
void SetTabStop(QWidget& control, bool tab_stop);

// Runs `settle` once, when the control is first shown: after its window and every parent
// are visible, before the control is first painted. For what a control hidden at start-up
// shows and nothing needs sooner, above all its font: each face, size and weight is a font
// engine of its own, and an edit shapes its text as soon as it has text and font.
void WhenFirstShown(QWidget& control, std::function<void()> settle);

// When a control's look is settled: at once, or at its first showing (WhenFirstShown).
enum class Settle { kNow, kWhenShown };

// Gives a control its font, at once or at its first showing.
void SetFont(QWidget& control, const QFont& font, Settle when);

// A multi-line plain-text box without scroll bars, lines from code page 936 texts, in
// the given font; Tab moves the focus on. Its lines are as high as the font's character
// height, as the system's edit control lays them out. With Settle::kWhenShown the font and
// the lines go in at the first showing; until then the box is empty.
QTextEdit* MakeMemo(QWidget& parent, const std::vector<std::string>& cp936_lines, const QFont& font,
                    Settle when = Settle::kNow);
// A push button with a caption in the given font; Enter and space click it while focused.
// With Settle::kNow the font goes in before the caption, so that the caption is never
// laid out in another font; with Settle::kWhenShown at the first showing.
QPushButton* MakeButton(QWidget& parent, const QString& caption, const QFont& font,
                        Settle when = Settle::kNow);
// A panel without caption with a lowered outer bevel (1 px).
QFrame* MakeLoweredPanel(QWidget& parent);
// A single-line edit without border, its text in the given font. With Settle::kWhenShown
// the font and the text go in at the first showing; until then the edit is empty.
QLineEdit* MakeBorderlessEdit(QWidget& parent, std::string_view cp936_text, const QFont& font,
                              Settle when = Settle::kNow);

}  // namespace platform::ui
