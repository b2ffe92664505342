// The edit's pure text rules: what a key-press hook leaves of typed text, and the
// upper-case conversion.
#include "platform/ui/typed_text.h"

#include <gtest/gtest.h>

#include <string>

#include "login/entry_rules.h"

namespace {

using platform::ui::FilterTypedText;
using platform::ui::KeyPressHook;
using platform::ui::UpperCaseLetters;

// The hooks of the login dialog's fields, reduced to their filters.
const KeyPressHook kTicketHook = [](char& c) {
  // A zero tells FilterTypedText to discard the character.
  if (!login::TicketCharAllowed(c)) c = 0;
};
const KeyPressHook kPaperCodeHook = [](char& c) {
  if (!login::PaperCodeCharAllowed(c)) c = 0;
};
// Accepts every byte, so what is missing from this field's result was removed by FilterTypedText
// itself.
const KeyPressHook kNameHook = [](char&) {};

struct TypedCase {
  const char* what;
  QString typed;
  QString ticket;
  QString paper_code;
  QString name;
};

// Found by GoogleTest through argument-dependent lookup; names the case in a failure instead of
// dumping the struct.
void PrintTo(const TypedCase& c, std::ostream* os) { *os << c.what; }

class TypedTextFilter : public testing::TestWithParam<TypedCase> {};

TEST_P(TypedTextFilter, KeepsWhatEachFieldAccepts) {
  const TypedCase& c = GetParam();
  // The same typed text goes through all three hooks, so each case shows side by side where the
  // fields differ.
  EXPECT_EQ(FilterTypedText(c.typed, kTicketHook), c.ticket);
  EXPECT_EQ(FilterTypedText(c.typed, kPaperCodeHook), c.paper_code);
  EXPECT_EQ(FilterTypedText(c.typed, kNameHook), c.name);
}

// Backspace survives even the ticket hook, while the other control characters pass only the name
// hook. The full-width digit is not the ASCII one: its two bytes are refused by both strict
// filters. In "a1张 2" the ticket keeps "12" and the paper code "a12".
INSTANTIATE_TEST_SUITE_P(
    Characters, TypedTextFilter,
    testing::Values(
        TypedCase{"digit", "7", "7", "7", "7"}, TypedCase{"small letter", "q", "", "q", "q"},
        TypedCase{"capital letter", "Q", "", "Q", "Q"}, TypedCase{"blank", " ", "", "", " "},
        TypedCase{"backspace", "\b", "\b", "\b", "\b"},
        // Ctrl+C, Ctrl+V, Ctrl+X as X11 types them.
        TypedCase{"ctrl+c", "\x03", "", "", "\x03"}, TypedCase{"ctrl+v", "\x16", "", "", "\x16"},
        TypedCase{"ctrl+x", "\x18", "", "", "\x18"}, TypedCase{"escape", "\x1b", "", "", "\x1b"},
        TypedCase{"chinese", QString::fromUtf8("张"), "", "", QString::fromUtf8("张")},
        TypedCase{"full-width digit", QString::fromUtf8("１"), "", "", QString::fromUtf8("１")},
        // An input-method commit of several characters keeps the accepted ones in order.
        TypedCase{"mixed commit", QString::fromUtf8("a1张 2"), "12", "a12",
                  QString::fromUtf8("a1张 2")},
        // Characters code page 936 cannot hold never reach the field, whatever the hook.
        TypedCase{"emoji", QString::fromUtf8("😀"), "", "", ""},
        TypedCase{"plane 2 ideograph", QString::fromUtf8("\U00020000"), "", "", ""},
        TypedCase{"emoji between", QString::fromUtf8("王😀五"), "", "", QString::fromUtf8("王五")}));

TEST(TypedTextFilter, HookSeesEachByteOfADoubleByteCharacter) {
  std::string seen;
  FilterTypedText(QString::fromUtf8("张a"), [&](char& c) { seen.push_back(c); });
  // The character is D5 C5 in code page 936, and the hook gets the lead byte first. The literal is
  // split because "\xC5a" would read the "a" as another hex digit.
  EXPECT_EQ(seen,
            "\xD5\xC5"
            "a");
}

TEST(TypedTextFilter, HookMayReplaceACharacter) {
  const KeyPressHook to_star = [](char& c) {
    if (c == 'x') c = '*';
  };
  // The hook changes the character through its reference, and the changed value is what ends up in
  // the text.
  EXPECT_EQ(FilterTypedText("axb", to_star), "a*b");
}

TEST(TypedTextFilter, DiscardingOneByteDropsTheWholeCharacter) {
  const KeyPressHook drop_trail = [](char& c) {
    // C5 is the second byte of 张 (D5 C5) but does not occur in 王 (CD F5), so only the first
    // character goes. Keeping the lone D5 would leave half a character.
    if (c == '\xC5') c = 0;
  };
  EXPECT_EQ(FilterTypedText(QString::fromUtf8("张王"), drop_trail), QString::fromUtf8("王"));
}

TEST(TypedTextFilter, NoHookKeepsEverything) {
  // An empty hook must not be called; the control character stays too.
  EXPECT_EQ(FilterTypedText("a\x03", KeyPressHook()), "a\x03");
}

// Both texts are UTF-8 and are decoded in the test body.
struct UpperCase {
  const char* typed;
  const char* expected;
};

class UpperCaseConversion : public testing::TestWithParam<UpperCase> {};

TEST_P(UpperCaseConversion, ConvertsLettersCodePage936CanStore) {
  EXPECT_EQ(UpperCaseLetters(QString::fromUtf8(GetParam().typed)),
            QString::fromUtf8(GetParam().expected));
}

// Full-width, Greek and Cyrillic letters have capitals in code page 936 and are converted. The
// emoji stays, although the code page lacks it: this conversion drops nothing, unlike
// FilterTypedText.
INSTANTIATE_TEST_SUITE_P(
    Letters, UpperCaseConversion,
    testing::Values(UpperCase{"vb12 java", "VB12 JAVA"}, UpperCase{"Zz09", "ZZ09"},
                    UpperCase{"ａｂ", "ＡＢ"}, UpperCase{"αβ", "ΑΒ"}, UpperCase{"жаба", "ЖАБА"},
                    // Pinyin letters whose capitals code page 936 lacks stay as typed.
                    UpperCase{"lü ǎ á", "Lü ǎ á"}, UpperCase{"张三 li", "张三 LI"},
                    UpperCase{"😀x", "😀X"}, UpperCase{"", ""}));

}  // namespace
