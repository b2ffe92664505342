// One application object for the whole test process, on Qt's offscreen platform so that
// no display is needed. A test that needs the main form of the run makes its own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "platform/cp936.h"
#include "platform/ui/application.h"
#include "test_support/dialog_fixture.h"
#include "test_support/process_ended.h"

namespace {
platform::ui::Application* g_app = nullptr;
}

namespace dialog_test {
platform::ui::Application& App() { return *g_app; }
}  // namespace dialog_test

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  testing::InitGoogleTest(&argc, argv);
  auto app = std::make_unique<platform::ui::Application>(argc, argv);
  // A handler that would end the process fails the test instead.
  app->SetTerminator([] { throw ui_test::ProcessEnded{}; });
  // As the welcome window's creation sets it.
  app->SetTitle(platform::Cp936Literal("上机考试"));
  g_app = app.get();
  const int rc = RUN_ALL_TESTS();
  g_app = nullptr;
  return rc;
}
