// One pass of the main loop: the ticks that are due, then exactly one frame,
// in a real window.
#include <atomic>
#include <chrono>
#include <thread>

#include "Desktop.h"
#include "GameFixture.h"
#include "Present.h"
#include "Shown.h"
// After the test framework, whose names Xlib's macros would spoil.
#include "Library.h"
#include "OnServer.h"

namespace {

class LoopTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    // A colour no frame contains, to tell whether a frame reached the screen.
    acquire_screen();
    clear_to_color(screen, makecol(1, 2, 3));
    release_screen();
  }

  // The window shows exactly the frame of the current state, where the
  // screen mode places it.
  void ExpectFramePresented() {
    Placement at = FramePlacement();
    Shown shown = ShownInWindow(at.x + 480 * at.scale, at.y + 360 * at.scale);
    ASSERT_GT(shown.w, 0);
    ComposeFrame(*game);
    EXPECT_EQ(DifferingFromFrame(shown, game->buffer, at.x, at.y, at.scale), 0);
  }
};

TEST_F(LoopTest, QuitInTheFirstTickStillRunsTheRestOfTheBatchAndOneFrame) {
  counter = 3;
  Hold(KEY_ESC);
  RunPass(*game);
  EXPECT_TRUE(game->quit);
  EXPECT_EQ(game->gameTime, 3.0);
  EXPECT_EQ(counter, 0);
  ExpectFramePresented();
}

TEST_F(LoopTest, F4QuitsLikeEsc) {
  counter = 1;
  Hold(KEY_F4);
  RunPass(*game);
  EXPECT_TRUE(game->quit);
}

// The title bar's close button, as a window manager presses it: the quit
// step reads it like Esc, the rest of the batch and one frame still run.
TEST_F(LoopTest, TheCloseButtonQuitsLikeEsc) {
  OnServer([](Display* d) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = library::Windows().managed;
    event.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    XSendEvent(d, event.xclient.window, False, NoEventMask, &event);
  });
  // The library's input thread reads it within 10 ms.
  for (int waited = 0; !QuitRequested() && waited < 1000; ++waited) rest(1);
  ASSERT_TRUE(QuitRequested());
  counter = 3;
  RunPass(*game);
  ForgetCloseRequest();
  EXPECT_TRUE(game->quit);
  EXPECT_EQ(game->gameTime, 3.0);
  EXPECT_EQ(counter, 0);
  ExpectFramePresented();
}

TEST_F(LoopTest, NothingDueDrawsTheSameFrameAndRunsNoTick) {
  counter = 2;
  RunPass(*game);
  float enemyX = game->enemies[0].X();
  RunPass(*game);
  EXPECT_EQ(game->gameTime, 2.0);
  EXPECT_EQ(game->enemies[0].X(), enemyX);
  EXPECT_EQ(counter, 0);
  EXPECT_FALSE(game->quit);
  ExpectFramePresented();
}

TEST_F(LoopTest, ABatchIsBoundedAndTheRestCarriesOver) {
  counter = 2 * maxTicksPerPass + 20;
  RunPass(*game);
  EXPECT_EQ(game->gameTime, maxTicksPerPass);
  EXPECT_EQ(counter, maxTicksPerPass + 20);
  ExpectFramePresented();
  RunPass(*game);
  RunPass(*game);
  EXPECT_EQ(game->gameTime, 2 * maxTicksPerPass + 20);
  EXPECT_EQ(counter, 0);
}

TEST_F(LoopTest, CountsArrivingDuringABatchLengthenItAndNoneIsLost) {
  // Counts come in faster than the timer would, while the first tick's mode
  // switch keeps the batch busy for a few milliseconds.
  constexpr int arriving = 40;
  std::atomic<bool> started{false};
  std::thread timer([&] {
    started = true;
    for (int i = 0; i < arriving; ++i) {
      IncrementCounter();
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  });
  while (!started) std::this_thread::yield();
  counter.fetch_add(1);
  Hold(KEY_F5);
  RunPass(*game);
  timer.join();
  EXPECT_GT(game->gameTime, 1.0) << "no count that arrived during the batch was run";
  EXPECT_EQ(game->gameTime + counter.load(), 1.0 + arriving);
  // Back to the window for the other tests.
  Release(KEY_F5);
  Ticks(1);
  if (game->system.Fullscreen()) {
    Hold(KEY_F5);
    Ticks(1);
  }
}

TEST_F(LoopTest, F5HeldSwitchesOncePerPress) {
  ASSERT_FALSE(game->system.Fullscreen());
  Hold(KEY_F5);
  counter = 10;
  RunPass(*game);
  EXPECT_TRUE(game->system.Fullscreen());
  EXPECT_FALSE(game->screenLost);
  ExpectFramePresented();
  Release(KEY_F5);
  Ticks(3);
  Hold(KEY_F5);
  Ticks(5);
  EXPECT_FALSE(game->system.Fullscreen());
  EXPECT_EQ(game->system.Scrw(), 480);
  EXPECT_EQ(game->system.Scrh(), 360);
}

}  // namespace
