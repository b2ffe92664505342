// Prints, for every character of code page 936, the face that draws it in the login
// dialog's name field and in a message box's text, and the face of the message box's
// "OK": one line "FIELD U+XXXX FAMILY" each, FAMILY "-" where no face has the character.
//
//   font_faces [FONTS.CONF]
//
// With FONTS.CONF the process runs on that fontconfig configuration, loaded as the
// program loads its own (the first line then names it, or the helper fails); without,
// on the system's. font_faces_test.sh compares the two.
#include <fontconfig/fontconfig.h>

#include <QApplication>
#include <QGlyphRun>
#include <QLineEdit>
#include <QPushButton>
#include <QRawFont>
#include <QTextLayout>
#include <cstdio>
#include <filesystem>
#include <string>

#include "login/login_dialog.h"
#include "platform/cp936.h"
#include "platform/ui/application.h"
#include "platform/ui/line_edit.h"
#include "test_support/drives.h"

namespace {

// Every character that one or two bytes of code page 936 encode.
QString Cp936Characters() {
  QString characters;
  auto add = [&characters](std::string bytes) {
    if (const auto utf8 = platform::Cp936ToUtf8(bytes)) characters += QString::fromStdString(*utf8);
  };
  for (int byte = 0x20; byte <= 0x80; ++byte) add(std::string(1, static_cast<char>(byte)));
  for (int lead = 0x81; lead <= 0xFE; ++lead) {
    for (int trail = 0x40; trail <= 0xFE; ++trail) {
      if (trail != 0x7F) add({static_cast<char>(lead), static_cast<char>(trail)});
    }
  }
  return characters;
}

// The face Qt draws CHARACTER in with FONT, fallbacks included.
QString FaceOf(const QString& character, const QFont& font) {
  QTextLayout layout(character, font);
  layout.beginLayout();
  layout.createLine();
  layout.endLayout();
  QString face;
  for (const QGlyphRun& run : layout.glyphRuns()) {
    for (const quint32 glyph : run.glyphIndexes()) {
      if (glyph == 0) return QStringLiteral("-");
    }
    if (!face.isEmpty()) face += QLatin1Char('+');
    face += run.rawFont().familyName().toLower();
  }
  return face.isEmpty() ? QStringLiteral("-") : face;
}

void PrintFaces(const char* field, const QString& characters, const QFont& font) {
  for (qsizetype i = 0; i < characters.size(); ++i) {
    const char32_t code = characters.at(i).isHighSurrogate()
                              ? QChar::surrogateToUcs4(characters.at(i), characters.at(i + 1))
                              : characters.at(i).unicode();
    const QString character = QString::fromUcs4(&code, 1);
    if (character.size() == 2) ++i;
    std::printf("%s U+%04X %s\n", field, static_cast<unsigned>(code),
                FaceOf(character, font).toUtf8().constData());
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::filesystem::path config = argc > 1 ? argv[1] : "";
  platform::ui::Application app(argc, argv, config);
  if (!config.empty()) {
    // The configuration in use must be the one asked for, not the system's fallback.
    bool loaded = false;
    FcStrList* files = FcConfigGetConfigFiles(nullptr);
    while (const FcChar8* file = FcStrListNext(files)) {
      const std::filesystem::path loaded_file(reinterpret_cast<const char*>(file));
      if (std::filesystem::weakly_canonical(loaded_file) ==
          std::filesystem::weakly_canonical(config)) {
        loaded = true;
      }
    }
    FcStrListDone(files);
    if (!loaded) {
      std::fprintf(stderr, "font_faces: %s is not the current configuration\n", config.c_str());
      return 1;
    }
    std::printf("config %s\n", config.c_str());
  }

  const test_support::TempDir drive;
  const auto fs = test_support::FileServicesOn(drive.path());
  login::TForm2 dialog(app, *fs);
  // The edits take their fonts at their first showing.
  dialog.show();
  const QString characters = Cp936Characters();
  PrintFaces("name", characters, dialog.Edit3->font());
  PrintFaces("box", characters, QApplication::font("QMessageBoxLabel"));
  PrintFaces("ok", QStringLiteral("OK"), QApplication::font("QPushButton"));
  return 0;
}
