// Baseline for the welcome window's run: the least a Qt Widgets program can do to show
// a window with an edit and a button, wait until it is active, and end. The program
// under test does the same on a disk that already holds a login record.
#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

namespace {

class QuitOnActivation : public QWidget {
 protected:
  bool event(QEvent* e) override {
    if (e->type() == QEvent::WindowActivate && !activated_) {
      activated_ = true;
      close();
    }
    return QWidget::event(e);
  }

 private:
  bool activated_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QuitOnActivation window;
  auto* layout = new QVBoxLayout(&window);
  layout->addWidget(new QLineEdit(&window));
  layout->addWidget(new QPushButton(QStringLiteral("OK"), &window));
  window.resize(562, 329);
  window.show();
  window.activateWindow();
  return app.exec();
}
