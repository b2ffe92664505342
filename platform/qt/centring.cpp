#include "centring.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <algorithm>

#include "primary_monitor.h"
#include "window_frame.h"

namespace platform::ui {
namespace {

// Moves the client area so that a frame of the given size around it is centred on the
// primary monitor, which on X11 need not hold (0,0) (the screen Qt gives a window is the
// one where the window happens to be). The window has its native window, so
// setGeometry() places the client area (move() would place the frame Qt last knew of,
// which a window that is not shown no longer has), and the window manager keeps it where
// it is asked (static gravity) and frames it.
void Place(QWidget& window, const QMargins& frame) {
  const QRect monitor = PrimaryMonitor();
  if (monitor.isEmpty()) return;
  const QPoint origin = CentredFrameOrigin(monitor, window.size().grownBy(frame));
  const QRect client(origin + QPoint(frame.left(), frame.top()), window.size());
  if (window.geometry() != client) window.setGeometry(client);
}

// Waits for the frame the window manager says once it has framed a window, keeps it in
// `frame` and centres the window by it; then goes. Goes with the window too.
class FrameWatch : public QObject, public QAbstractNativeEventFilter {
  Q_OBJECT

 public:
  FrameWatch(QWidget& window, QMargins& frame, bool& told)
      : QObject(&window), window_(&window), frame_(frame), told_(told), atom_(FrameExtentsAtom()) {
    QCoreApplication::instance()->installNativeEventFilter(this);
  }
  ~FrameWatch() override { QCoreApplication::instance()->removeNativeEventFilter(this); }

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr* /*result*/) override {
    if (window_ == nullptr || type != "xcb_generic_event_t") return false;
    if (!IsFrameExtentsChange(message, *window_, atom_)) return false;
    if (const auto frame = SaidFrame(*window_, atom_)) {
      frame_ = *frame;
      told_ = true;
      Place(*window_, frame_);
      deleteLater();
      window_ = nullptr;
    }
    return false;
  }

 private:
  QPointer<QWidget> window_;
  QMargins& frame_;
  bool& told_;
  uint32_t atom_;
};

}  // namespace

QPoint CentredFrameOrigin(const QRect& monitor, const QSize& outer) {
  return {monitor.x() + std::max(0, (monitor.width() - outer.width()) / 2),
          monitor.y() + std::max(0, (monitor.height() - outer.height()) / 2)};
}

void WindowCentring::Centre(QWidget& window, Kind kind) {
  Known& known = kind == Kind::kForm ? form_ : box_;
  // From here on setGeometry() places the client area.
  window.winId();
  if (!known.told) {
    const WindowManagerFrame asked = AskWindowManagerFrame(window, !unanswered_);
    if (asked.unframed) {
      Place(window, QMargins());
      return;
    }
    if (asked.frame) {
      known.frame = *asked.frame;
      known.told = true;
    } else if (asked.once_framed) {
      unanswered_ = true;
      new FrameWatch(window, known.frame, known.told);
    }
  }
  Place(window, known.frame);
}

}  // namespace platform::ui

#include "centring.moc"
