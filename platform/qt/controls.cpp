#include "platform/ui/controls.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextEdit>

#include "platform/cp936.h"
#include "platform/ui/system_keys.h"

namespace platform::ui {

namespace {

// The system's edit control leaves about this much room inside its border.
constexpr int kMemoMargin = 2;

// The Chinese faces. Their Debian stand-ins, AR PL UKai and UMing, carry no hinting
// instructions, so FreeType would hint them automatically; its analysis of a Chinese
// face first loads about a hundred reference glyphs, which keeps much of the font file
// resident and slows every start (docs/performance.md). They are drawn from their
// outlines.
bool IsChineseFace(std::string_view face) { return face == "隶书" || face == "宋体"; }

// Watches a control for its first Show event, runs the settling once and goes away.
class FirstShowing : public QObject {
  Q_OBJECT

 public:
  FirstShowing(QWidget& control, std::function<void()> settle)
      : QObject(&control), settle_(std::move(settle)) {
    control.installEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show && settle_) {
      watched->removeEventFilter(this);
      const std::function<void()> settle = std::move(settle_);
      settle_ = nullptr;
      deleteLater();
      settle();
    }
    return false;
  }

 private:
  std::function<void()> settle_;
};

// The memo's lines in its font, each line as high as the character height.
void FillMemo(QTextEdit& memo, const std::vector<std::string>& cp936_lines, const QFont& font) {
  memo.setFont(font);
  QStringList lines;
  for (const auto& line : cp936_lines) lines << FromCp936(line);
  memo.setPlainText(lines.join(QChar('\n')));
  // Qt would space lines by the face's ascent and descent, which for the Chinese faces
  // is well above the character height, and a memo's last lines would not fit.
  QTextBlockFormat block;
  block.setLineHeight(font.pixelSize(), QTextBlockFormat::FixedHeight);
  QTextCursor all(memo.document());
  all.select(QTextCursor::Document);
  all.mergeBlockFormat(block);
  memo.setTextCursor(QTextCursor(memo.document()));
}

// The edit's text in its font. An edit lays out its text at once: set in the font it is
// to show, the Chinese text is never first shaped in the form's Latin font, which sends
// Qt through its whole list of fallback fonts.
void FillEdit(QLineEdit& edit, const QString& text, const QFont& font) {
  edit.setFont(font);
  edit.setText(text);
}

}  // namespace

void WhenFirstShown(QWidget& control, std::function<void()> settle) {
  if (control.isVisible()) {
    settle();
    return;
  }
  new FirstShowing(control, std::move(settle));
}

void SetFont(QWidget& control, const QFont& font, Settle when) {
  if (when == Settle::kNow) {
    control.setFont(font);
    return;
  }
  WhenFirstShown(control, [&control, font] { control.setFont(font); });
}

QColor ButtonFaceColor() { return QApplication::palette().color(QPalette::Button); }

QFont MakeFont(std::string_view face, int pixel_height, bool bold) {
  QFont font(QString::fromUtf8(face.data(), static_cast<qsizetype>(face.size())));
  font.setPixelSize(pixel_height);
  font.setBold(bold);
  if (IsChineseFace(face)) font.setHintingPreference(QFont::PreferNoHinting);
  return font;
}

QString FromCp936(std::string_view cp936) {
  QString text;
  while (!cp936.empty()) {
    std::size_t bad = cp936.size();
    if (const auto utf8 = Cp936ToUtf8(cp936, &bad)) {
      text += QString::fromStdString(*utf8);
      break;
    }
    if (bad > cp936.size()) bad = cp936.size();
    // The part before the bad byte is valid; convert it, then step over that byte.
    if (const auto head = Cp936ToUtf8(cp936.substr(0, bad))) {
      text += QString::fromStdString(*head);
    }
    text += QChar(QChar::ReplacementCharacter);
    cp936.remove_prefix(bad < cp936.size() ? bad + 1 : cp936.size());
  }
  return text;
}

QString FixedCaption(std::string_view utf8) { return FromCp936(Cp936Literal(utf8)); }

void SetBounds(QWidget& control, int left, int top, int width, int height) {
  control.setGeometry(left, top, width, height);
}

void SetTextColor(QWidget& control, const QColor& color) {
  QPalette palette = control.palette();
  for (const auto role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText}) {
    palette.setColor(role, color);
  }
  control.setPalette(palette);
}

void SetFieldColor(QWidget& control, const QColor& color) {
  QPalette palette = control.palette();
  palette.setColor(QPalette::Base, color);
  control.setPalette(palette);
}

void SetTabStop(QWidget& control, bool tab_stop) {
  control.setFocusPolicy(tab_stop ? Qt::StrongFocus : Qt::ClickFocus);
}

QTextEdit* MakeMemo(QWidget& parent, const std::vector<std::string>& cp936_lines, const QFont& font,
                    Settle when) {
  auto* memo = new QTextEdit(&parent);
  memo->setAcceptRichText(false);
  memo->document()->setDocumentMargin(kMemoMargin);
  memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  memo->setTabChangesFocus(true);
  RefuseSystemKeys(*memo);
  if (when == Settle::kNow) {
    FillMemo(*memo, cp936_lines, font);
  } else {
    WhenFirstShown(*memo, [memo, cp936_lines, font] { FillMemo(*memo, cp936_lines, font); });
  }
  return memo;
}

QPushButton* MakeButton(QWidget& parent, const QString& caption, const QFont& font, Settle when) {
  auto* button = new QPushButton(&parent);
  SetFont(*button, font, when);
  button->setText(caption);
  // A focused button is clicked by Enter as well as by space, also outside a dialog.
  button->setAutoDefault(true);
  button->setFocusPolicy(Qt::StrongFocus);
  return button;
}

QFrame* MakeLoweredPanel(QWidget& parent) {
  auto* panel = new QFrame(&parent);
  panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  panel->setLineWidth(1);
  return panel;
}

QLineEdit* MakeBorderlessEdit(QWidget& parent, std::string_view cp936_text, const QFont& font,
                              Settle when) {
  auto* edit = new QLineEdit(&parent);
  edit->setFrame(false);
  RefuseSystemKeys(*edit);
  const QString text = FromCp936(cp936_text);
  if (when == Settle::kNow) {
    FillEdit(*edit, text, font);
  } else {
    WhenFirstShown(*edit, [edit, text, font] { FillEdit(*edit, text, font); });
  }
  return edit;
}

}  // namespace platform::ui

#include "controls.moc"
