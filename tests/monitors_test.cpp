// The monitor a full screen goes on: the one with most of the window, else
// the first, passing over monitors of no area or too small for the game.
#include "Monitors.h"

#include <gtest/gtest.h>

namespace {

TEST(Monitors, TheFullScreenGoesOnTheMonitorWithMostOfTheWindow) {
  const Area sideBySide[] = {{0, 0, 1920, 1080}, {1920, 0, 1920, 1080}};
  const Area unequal[] = {{0, 0, 1280, 1024}, {1280, 0, 1920, 1080}};
  const Area withBad[] = {{0, 0, 0, 0}, {0, 0, 400, 300}, {400, 0, 1920, 1080}};
  const struct {
    const char* name;
    const Area* monitors;
    int count;
    Area window;
    int expected;
  } cases[] = {
      {"on the left", sideBySide, 2, {100, 100, 480, 360}, 0},
      {"on the right", sideBySide, 2, {2000, 100, 480, 360}, 1},
      {"across the seam, more on the right", sideBySide, 2, {1700, 0, 480, 360}, 1},
      {"across the seam, more on the left", sideBySide, 2, {1600, 0, 480, 360}, 0},
      {"on none: the first", sideBySide, 2, {5000, 5000, 480, 360}, 0},
      {"beside a smaller monitor", unequal, 2, {1200, 0, 480, 360}, 1},
      {"on a monitor of no area, or one too small", withBad, 3, {0, 0, 480, 360}, 2},
      {"no monitor can take the game", withBad, 2, {0, 0, 480, 360}, -1},
      {"no monitors", sideBySide, 0, {0, 0, 480, 360}, -1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(PickMonitor(c.monitors, c.count, c.window, 480, 360), c.expected) << c.name;
}

}  // namespace
