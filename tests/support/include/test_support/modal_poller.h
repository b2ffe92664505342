#pragma once

// The in-process window tests' one way of finding the program's modal windows: a box or
// a modally shown form runs an event loop of its own, so the test looks from whichever
// loop runs.

#include <gtest/gtest.h>

#include <QApplication>
#include <QObject>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <functional>
#include <optional>
#include <utility>

namespace test_support {

class ModalPoller : public QObject {
 public:
  using Seen = std::function<void(QWidget& modal)>;

  explicit ModalPoller(QObject* parent = nullptr) : QObject(parent) {
    connect(&timer_, &QTimer::timeout, this, &ModalPoller::Look);
  }

  // From now on, every few milliseconds, hands the active modal window to `seen` while it
  // shows (again at the next look if `seen` leaves it open). With `within`, the test
  // fails and the looking stops when none has shown by then.
  void Watch(Seen seen, std::optional<std::chrono::milliseconds> within = std::nullopt) {
    seen_ = std::move(seen);
    seen_any_ = false;
    deadline_.reset();
    if (within) deadline_ = Clock::now() + *within;
    timer_.start(5);
  }
  void Stop() { timer_.stop(); }

 private:
  using Clock = std::chrono::steady_clock;

  void Look() {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal != nullptr && modal->isVisible()) {
      seen_any_ = true;
      seen_(*modal);
    } else if (!seen_any_ && deadline_ && Clock::now() > *deadline_) {
      ADD_FAILURE() << "no modal window showed";
      Stop();
    }
  }

  QTimer timer_;
  Seen seen_;
  bool seen_any_ = false;
  std::optional<Clock::time_point> deadline_;
};

}  // namespace test_support
