// Baseline for the welcome window's run by what it shows: a plain Qt Widgets window with
// the welcome window's visible content, drawn as exam-login draws it (caption, size, the
// banner memo and the two buttons with their faces, sizes, colours and hinting, the
// focus on the Login button), asking for the fonts by their own names on the system's
// fontconfig configuration. Like baseline_window it ends when it first becomes active;
// with --stay it stays, for the screenshot bench/run compares with exam-login's.
#include <QApplication>
#include <QEvent>
#include <QFont>
#include <QPalette>
#include <QPushButton>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextEdit>
#include <QWidget>
#include <cstdlib>
#include <cstring>

namespace {

class Window : public QWidget {
 public:
  explicit Window(bool stay)
      : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint), stay_(stay) {}

 protected:
  bool event(QEvent* e) override {
    if (e->type() == QEvent::WindowActivate && !activated_ && !stay_) {
      activated_ = true;
      close();
    }
    return QWidget::event(e);
  }

 private:
  bool stay_;
  bool activated_ = false;
};

QFont Kai(int pixels, bool bold) {
  QFont font(QStringLiteral("AR PL UKai CN"));
  font.setPixelSize(pixels);
  font.setBold(bold);
  font.setHintingPreference(QFont::PreferNoHinting);
  return font;
}

void SetTextColor(QWidget& widget, const QColor& color) {
  QPalette palette = widget.palette();
  for (const auto role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText}) {
    palette.setColor(role, color);
  }
  widget.setPalette(palette);
}

QPushButton* Button(QWidget& parent, const char* caption, int left) {
  auto* button = new QPushButton(&parent);
  button->setFont(Kai(23, false));
  button->setText(QString::fromUtf8(caption));
  button->setAutoDefault(true);
  button->setGeometry(left, 264, left == 464 ? 97 : 129, 49);
  SetTextColor(*button, QColor(0, 128, 0));
  return button;
}

}  // namespace

int main(int argc, char** argv) {
  // The environment exam-login gives Qt.
  setenv("QT_QPA_PLATFORM", "xcb", 0);
  setenv("QT_ENABLE_HIGHDPI_SCALING", "0", 0);
  setenv("QT_FONT_DPI", "96", 0);
  const bool stay = argc > 1 && std::strcmp(argv[1], "--stay") == 0;
  QApplication app(argc, argv);
  Window window(stay);
  window.setWindowTitle(QString::fromUtf8("等级考试"));
  QPalette palette = window.palette();
  palette.setColor(QPalette::Window, QApplication::palette().color(QPalette::Button));
  window.setPalette(palette);
  window.setAutoFillBackground(true);
  window.resize(562, 329);

  auto* memo = new QTextEdit(&window);
  memo->setAcceptRichText(false);
  memo->document()->setDocumentMargin(2);
  memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  const QFont banner = Kai(31, true);
  memo->setFont(banner);
  memo->setPlainText(QString::fromUtf8("\n  Velmora普通高校计算机等级考试\n\n            (二级)"));
  QTextBlockFormat block;
  block.setLineHeight(banner.pixelSize(), QTextBlockFormat::FixedHeight);
  QTextCursor all(memo->document());
  all.select(QTextCursor::Document);
  all.mergeBlockFormat(block);
  memo->setTextCursor(QTextCursor(memo->document()));
  memo->setGeometry(16, 40, 529, 177);
  memo->setReadOnly(true);
  memo->setFocusPolicy(Qt::ClickFocus);
  SetTextColor(*memo, QColor(255, 0, 0));
  QPalette field = memo->palette();
  field.setColor(QPalette::Base, QColor(200, 200, 200));
  memo->setPalette(field);

  QPushButton* login = Button(window, "登 录", 464);
  Button(window, "考试须知", 288);
  login->setFocus();

  window.setWindowIconText(QString::fromUtf8("上机考试"));
  window.show();
  window.activateWindow();
  return app.exec();
}
