// Frames as the X server shows them: the game's own ways of presenting give
// the library's picture, frame for frame, and F5's full screen fills the
// screen by whole pixels, centred on black.
#include "Present.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "GameFixture.h"
#include "Shown.h"
// After the test framework, whose names Xlib's macros would spoil.
#include <xalleg.h>

namespace {

class PresentTest : public GameTest {
 protected:
  void TearDown() override {
    LeaveToLibrary(0);
    if (game->system.Fullscreen()) PressF5();
    GameTest::TearDown();
  }

  // Presents with the given parts left to the library, from the next mode on.
  void Present(unsigned leftToLibrary) {
    LeaveToLibrary(leftToLibrary);
    PreparePresenting(480, 360);
    PrepareBackground(game->backgroundImage);
  }

  // One press of F5, as the player makes it.
  void PressF5() {
    Hold(KEY_F5);
    Ticks(1);
    Release(KEY_F5);
    Ticks(1);
  }

  // A game played from its start by a script of held keys, with the digest
  // of every frame as the window shows it.
  std::vector<std::uint64_t> PlayScript() {
    ShutDown(*game);
    std::srand(seed);
    game = std::make_unique<Game>(*system);
    EXPECT_EQ(StartUp(*game), "");
    PrepareBackground(game->backgroundImage);
    FastRetraces retraces;
    std::vector<std::uint64_t> frames;
    int ticks = 0;
    for (int pass = 0; ticks < 3000; ++pass) {
      // Fire while climbing, sink into the wave, then let it fly past to the
      // end, ramming now and then; one or two ticks a pass, now and then none.
      int phase = pass % 300;
      ReleaseAllKeys();
      if (phase < 120) Hold(KEY_SPACE);
      if (phase < 25) Hold(KEY_UP);
      if (phase >= 130 && phase < 150) Hold(KEY_DOWN);
      if (phase >= 200 || pass >= 450) Hold(KEY_ENTER);
      int due = pass % 41 == 0 ? 0 : 1 + (pass % 3 == 0);
      counter = due;
      ticks += due;
      RunPass(*game);
      frames.push_back(ShownInWindow(480, 360).Digest());
    }
    EXPECT_TRUE(game->theEnd) << "the script reaches the end screen";
    return frames;
  }
};

TEST_F(PresentTest, EveryFrameOfAScriptedGameIsTheLibrarysOwn) {
  Present(presentAll);
  std::vector<std::uint64_t> library = PlayScript();
  Present(0);
  unsigned own = PresentPartsInUse();
  std::vector<std::uint64_t> ours = PlayScript();
  EXPECT_TRUE(own & presentBackground);
  EXPECT_TRUE(own & presentRetrace);
  // Only a server of another depth than the game's needs converting.
  if (_xwin.window_depth != 16) {
    EXPECT_TRUE(own & presentConversion);
  }
  ASSERT_EQ(ours.size(), library.size());
  int differing = 0, first = -1;
  for (std::size_t i = 0; i < ours.size(); ++i)
    if (ours[i] != library[i] && differing++ == 0) first = static_cast<int>(i);
  EXPECT_EQ(differing, 0) << "of " << ours.size() << " frames, the first at frame " << first;
}

// The scale F5's full screen must take on the screens the tests run on.
struct ScreenCase {
  int w, h, scale;
};
const ScreenCase screens[] = {{1024, 768, 2}, {1920, 1080, 3}};

TEST_F(PresentTest, FullScreenFillsTheScreenByWholePixelsAndF5ComesBack) {
  int w = DisplayWidth(_xwin.display, _xwin.screen), h = DisplayHeight(_xwin.display, _xwin.screen);
  const ScreenCase* expected = nullptr;
  for (const ScreenCase& s : screens)
    if (s.w == w && s.h == h) expected = &s;
  ASSERT_NE(expected, nullptr) << "no expected scale for a " << w << " x " << h << " screen";
  int k = expected->scale, x = (w - 480 * k) / 2, y = (h - 360 * k) / 2;
  for (unsigned left : {0u, unsigned(presentAll)}) {
    SCOPED_TRACE(left ? "the library's way" : "the game's way");
    LeaveToLibrary(left);
    Ticks(200);
    PressF5();
    ASSERT_TRUE(game->system.Fullscreen());
    RunPass(*game);
    Placement at = FramePlacement();
    EXPECT_EQ(at.scale, k);
    EXPECT_EQ(at.x, x);
    EXPECT_EQ(at.y, y);
    Shown shown = ShownOnScreen();
    ComposeFrame(*game);
    EXPECT_EQ(DifferingFromFrame(shown, game->buffer, x, y, k), 0);
    EXPECT_EQ(LitOutsideFrame(shown, x, y, 480 * k, 360 * k), 0);

    PressF5();
    ASSERT_FALSE(game->system.Fullscreen());
    RunPass(*game);
    XWindowAttributes window;
    XGetWindowAttributes(_xwin.display, _xwin.window, &window);
    EXPECT_EQ(window.width, 480);
    EXPECT_EQ(window.height, 360);
    shown = ShownInWindow(480, 360);
    ComposeFrame(*game);
    EXPECT_EQ(DifferingFromFrame(shown, game->buffer, 0, 0, 1), 0);
  }
}

}  // namespace
