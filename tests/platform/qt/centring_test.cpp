// Where an outer frame goes on a monitor, as a pure rule.
#include "centring.h"

#include <gtest/gtest.h>

namespace {

struct Case {
  const char* name;
  QRect monitor;
  QSize outer;
  QPoint origin;
};

class CentredFrameOriginTest : public ::testing::TestWithParam<Case> {};

TEST_P(CentredFrameOriginTest, CentresOnTheMonitorAndKeepsTheCaptionOnIt) {
  const Case& c = GetParam();
  EXPECT_EQ(platform::ui::CentredFrameOrigin(c.monitor, c.outer), c.origin);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CentredFrameOriginTest,
    ::testing::Values(
        Case{"OnTheOnlyScreen", {0, 0, 1024, 768}, {570, 356}, {227, 206}},
        // A monitor right of the one at (0,0): its own corner counts.
        Case{"OnAMonitorOffTheOrigin", {1024, 0, 1920, 1080}, {570, 356}, {1699, 362}},
        Case{"OnAMonitorAboveAndLeft", {-800, -600, 800, 600}, {556, 450}, {-678, -525}},
        Case{"FillingTheMonitor", {1024, 0, 800, 600}, {800, 600}, {1024, 0}},
        // Wider or taller than the monitor: from its left or top edge, not into the
        // neighbour's.
        Case{"WiderThanTheMonitor", {1024, 0, 800, 600}, {900, 400}, {1024, 100}},
        Case{"TallerThanTheMonitor", {1024, 100, 800, 600}, {400, 700}, {1224, 100}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
