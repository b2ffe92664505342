/*
 * Runs typed text through a byte-level key hook, upper-cases letters and tests whether text fits
 * CP936. The first two walk the text by code point, so a surrogate pair is never split, and each
 * relies on the same conversion to CP936 to decide what may be kept.
 */
#include "platform/ui/typed_text.h"

#include <QChar>
#include <QStringView>
#include <optional>
#include <string>

#include "platform/cp936.h"

namespace platform::ui {
namespace {

std::optional<std::string> ToCp936(QStringView text) {
  return Utf8ToCp936(text.toUtf8().toStdString());
}

// Walks text one character (code point) at a time.
template <typename Fn>
void ForEachCharacter(const QString& text, Fn fn) {
  for (qsizetype i = 0; i < text.size();) {
    // A surrogate without its partner is handed on alone, as one unit.
    const qsizetype n =
        (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ? 2 : 1;
    fn(QStringView(text).mid(i, n));
    i += n;
  }
}

}  // namespace

QString FilterTypedText(const QString& typed, const KeyPressHook& hook) {
  // Without a hook the text passes unchanged, even characters that CP936 cannot hold; with one,
  // those are dropped.
  if (!hook) return typed;
  QString kept;
  ForEachCharacter(typed, [&](QStringView character) {
    std::optional<std::string> bytes = ToCp936(character);
    if (!bytes || bytes->empty()) return;
    // Every byte reaches the hook, also after an earlier one was discarded.
    std::string out;
    bool discarded = false;
    for (char b : *bytes) {
      char key = b;
      hook(key);
      if (key == 0) discarded = true;
      out.push_back(key);
    }
    // One zeroed byte drops the whole character, since half of a two-byte character means nothing.
    if (discarded) return;
    if (out == *bytes) {
      kept += character;
      return;
    }
    // The hook may rewrite bytes: if it turns 0x61 into 0x41, "a" is kept as "A". A result that
    // does not convert back is dropped.
    std::optional<std::string> utf8 = Cp936ToUtf8(out);
    if (utf8) kept += QString::fromStdString(*utf8);
  });
  return kept;
}

QString UpperCaseLetters(const QString& text) {
  QString out;
  out.reserve(text.size());
  ForEachCharacter(text, [&](QStringView character) {
    if (character.size() == 1 && character[0].unicode() < 0x80) {
      const char16_t a = character[0].unicode();
      out += QChar(a >= u'a' && a <= u'z' ? char16_t(a - u'a' + u'A') : a);
      return;
    }
    const char32_t c = character.size() == 2 ? QChar::surrogateToUcs4(character[0], character[1])
                                             : character[0].unicode();
    const char32_t upper = QChar::toUpper(c);
    if (upper != c) {
      const QString upper_text = QString::fromUcs4(&upper, 1);
      // A capital that CP936 cannot hold is not used; the letter then stays as typed.
      if (ToCp936(upper_text)) {
        out += upper_text;
        return;
      }
    }
    out += character;
  });
  return out;
}

bool Cp936Holds(const QString& text) { return ToCp936(text).has_value(); }

}  // namespace platform::ui
