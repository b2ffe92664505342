#pragma once

// An application object per test on Qt's offscreen platform, whose process end is seen
// as an exception instead of ending the test binary.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <functional>

#include "platform/ui/application.h"
#include "test_support/modal_poller.h"
#include "test_support/process_ended.h"

namespace ui_test {

class UiTest : public ::testing::Test {
 protected:
  UiTest() : app_(argc_, argv_) {
    app_.SetTerminator([] { throw ProcessEnded{}; });
  }

  // Calls answer with the next modal window once it is showing (a box's own loop runs
  // meanwhile); fails the test if none comes within a few seconds.
  static void WhenModalShows(std::function<void(QWidget&)> answer) {
    // Goes once it has answered, or with the application.
    auto* poller = new test_support::ModalPoller(QCoreApplication::instance());
    poller->Watch(
        [poller, answer = std::move(answer)](QWidget& modal) {
          poller->Stop();
          poller->deleteLater();
          answer(modal);
        },
        std::chrono::seconds(10));
  }

  // Runs the handler once the event loop that is current then gets control.
  static void Later(std::function<void()> handler) { QTimer::singleShot(0, std::move(handler)); }

  static inline int argc_ = 1;
  static inline char arg0_[] = "shell_tests";
  static inline char* argv_[] = {arg0_, nullptr};
  platform::ui::Application app_;
};

}  // namespace ui_test
