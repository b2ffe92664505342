#include "centring.h"

#include <QEvent>
#include <QGuiApplication>
#include <QObject>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace platform::ui {
namespace {

// What the window's frame adds at each side; none while it is not framed.
QMargins FrameOf(const QWidget& window) {
  const QRect outer = window.frameGeometry();
  const QRect client = window.geometry();
  return {client.left() - outer.left(), client.top() - outer.top(), outer.right() - client.right(),
          outer.bottom() - client.bottom()};
}

// Places a box before it shows by the frame an earlier box had, and once more by its own
// frame when it has one, or shows without.
class BoxCentring : public QObject {
  Q_OBJECT

 public:
  BoxCentring(QWidget& box, QMargins& frame) : QObject(&box), box_(box), frame_(frame) {
    box.installEventFilter(this);
    Place(frame_);
  }

  bool eventFilter(QObject* /*watched*/, QEvent* event) override {
    // The first of these comes once the box has its frame: as it shows, where the window
    // system knows the frame beforehand; once the window manager has framed it, whose frame
    // moves the client area; at the latest with its first painting or activation, which
    // follow the framing, or without a window manager find the box unframed.
    const QEvent::Type type = event->type();
    const bool framed =
        (type == QEvent::Show || type == QEvent::Move) && FrameOf(box_) != QMargins();
    if ((framed || type == QEvent::Paint || type == QEvent::WindowActivate) && box_.isVisible()) {
      frame_ = FrameOf(box_);
      box_.removeEventFilter(this);
      deleteLater();
      Place(frame_);
    }
    return false;
  }

 private:
  void Place(const QMargins& frame) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return;
    const QPoint origin = CentredFrameOrigin(screen->geometry(), box_.size().grownBy(frame));
    if (box_.frameGeometry().topLeft() != origin) PlaceFrame(box_, origin);
  }

  QWidget& box_;
  QMargins& frame_;
};

}  // namespace

QPoint CentredFrameOrigin(const QRect& screen, const QSize& outer) {
  return {screen.x() + (screen.width() - outer.width()) / 2,
          screen.y() + (screen.height() - outer.height()) / 2};
}

void PlaceFrame(QWidget& window, const QPoint& origin) {
  QWindow* handle = window.windowHandle();
  if (handle == nullptr) {
    // Not created yet: a top-level window's move() places its frame.
    window.move(origin);
    return;
  }
  if (!handle->isVisible()) {
    // Showing a window that exists already asks again for the widget's own record of its
    // geometry where that differs from the window's: asked for as the client area's
    // position but framed by the gravity of the window's first showing, it would land off
    // by the frame. The record is made the same first.
    window.setGeometry(QRect(origin, window.size()));
  }
  // Once created, move() asks for the client area's position; this asks for the frame's.
  handle->setFramePosition(origin);
}

void CentreBoxOnScreen(QWidget& box, QMargins& frame) { new BoxCentring(box, frame); }

}  // namespace platform::ui

#include "centring.moc"
