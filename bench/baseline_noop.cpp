// Baseline for the paths that end before any window: a program linked against Qt
// Widgets that returns at once, so its cost is loading and relocating the Qt libraries.
#include <QApplication>

int main() {
  // Keeps the link to Qt6::Widgets without running any of it.
  volatile bool never = false;
  if (never) {
    int argc = 0;
    QApplication app(argc, nullptr);
  }
  return 0;
}
