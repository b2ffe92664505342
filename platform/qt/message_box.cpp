#include "platform/ui/message_box.h"

#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "centring.h"
#include "platform/ui/application.h"
#include "platform/ui/box_echo.h"
#include "platform/ui/controls.h"
#include "primary_monitor.h"

namespace platform::ui {

namespace {

constexpr int kMargin = 12;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 23;

int WrapWidth() {
  const QRect monitor = PrimaryMonitor();
  return !monitor.isEmpty() ? monitor.width() / 2 : 400;
}

}  // namespace

MessageBox::MessageBox()
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("MessageBox"));
}

void ShowMessage(Application& app, const std::string& cp936_text) {
  MessageBox box;
  box.setWindowTitle(app.TitleText());
  box.setModal(true);

  const QString text = FromCp936(cp936_text);
  // A screen reader reads an alert's text from its description as well as its label.
  box.setAccessibleDescription(text);
  auto* label = new QLabel(text, &box);
  label->setTextFormat(Qt::PlainText);
  label->setFont(QApplication::font("QMessageBoxLabel"));
  label->setWordWrap(true);
  const QRect needed =
      QFontMetrics(label->font())
          .boundingRect(QRect(0, 0, WrapWidth(), 1 << 20), Qt::TextWordWrap | Qt::AlignLeft, text);
  label->setFixedSize(needed.width() + 1, needed.height());

  auto* ok = new QPushButton(QStringLiteral("OK"), &box);
  ok->setFixedSize(kButtonWidth, kButtonHeight);
  ok->setDefault(true);
  ok->setAutoDefault(true);
  // Enter presses the one button (the default), which accepts the dialog as a click does;
  // Esc and the close command reject it. Either way the box is dismissed.
  QObject::connect(ok, &QPushButton::clicked, &box, &QDialog::accept);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addStretch();
  auto* layout = new QVBoxLayout(&box);
  layout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
  layout->setSpacing(kMargin);
  layout->addWidget(label);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);

  // Centred on the screen by its outer frame, whichever window is active.
  box.adjustSize();
  app.Centring().Centre(box, WindowCentring::Kind::kBox);
  ok->setFocus();
  EchoBox("message", text);
  box.exec();
}

}  // namespace platform::ui
