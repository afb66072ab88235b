// Frames as the X server shows them: the game's own ways of presenting give
// the library's picture, frame for frame, and F5's full screen fills the
// screen by whole pixels, centred on black, whichever does the scaling.
#include "Present.h"

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "Desktop.h"
#include "GameFixture.h"
#include "Shown.h"
#include "present/Render.h"
// After the test framework, whose names Xlib's macros would spoil.
#include <xalleg.h>

// Xlib's extensions, once xalleg.h has brought in Xlib.
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xrender.h>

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

  // Whether this server has RENDER, which the frames' way through it needs.
  static bool ServerCanPresent() {
    int event, error;
    return XRenderQueryExtension(_xwin.display, &event, &error);
  }

  // The server takes the frames wherever it has RENDER: the game's own pixels
  // on a 5-6-5 server, and where the game converts them itself, scaled ones.
  void ExpectServerPresentingWhereItCan() {
    unsigned own = PresentPartsInUse();
    bool server = (own & presentServer) != 0;
    bool scaled = FramePlacement().scale > 1;
    bool expected =
        ServerCanPresent() && (_xwin.window_depth == 16 || (scaled && (own & presentConversion)));
    EXPECT_EQ(server, expected);
    if (server) {
      EXPECT_EQ(ServerSharesMemory(), bool(XShmQueryExtension(_xwin.display)));
    }
    EXPECT_EQ(DisplayLost(), nullptr);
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
  ExpectServerPresentingWhereItCan();
  // Only a server of another depth than the game's needs converting, and the
  // server's own conversion of the game's pixels is not the library's there.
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
const ScreenCase screens[] = {{1024, 768, 2}, {1920, 1080, 3}, {2560, 1440, 4}, {3840, 2160, 6}};

// The ways a frame can reach the screen: the server scaling it, the game
// scaling it itself, the library's stretch_blit.
const struct {
  const char* name;
  unsigned leftToLibrary;
} ways[] = {{"the server's way", 0u},
            {"the game's own scaling", unsigned(presentServer)},
            {"the library's way", unsigned(presentAll)}};

TEST_F(PresentTest, FullScreenFillsTheScreenByWholePixelsAndF5ComesBack) {
  int w = DisplayWidth(_xwin.display, _xwin.screen), h = DisplayHeight(_xwin.display, _xwin.screen);
  const ScreenCase* expected = nullptr;
  for (const ScreenCase& s : screens)
    if (s.w == w && s.h == h) expected = &s;
  ASSERT_NE(expected, nullptr) << "no expected scale for a " << w << " x " << h << " screen";
  int k = expected->scale, x = (w - 480 * k) / 2, y = (h - 360 * k) / 2;
  Ticks(200);
  PressF5();
  ASSERT_TRUE(game->system.Fullscreen());
  // The same frame each way: no tick runs between them.
  std::uint64_t first = 0;
  for (const auto& way : ways) {
    SCOPED_TRACE(way.name);
    Present(way.leftToLibrary);
    if (way.leftToLibrary == 0) ExpectServerPresentingWhereItCan();
    counter = 0;
    RunPass(*game);
    Placement at = FramePlacement();
    EXPECT_EQ(at.scale, k);
    EXPECT_EQ(at.x, x);
    EXPECT_EQ(at.y, y);
    Shown shown = ShownOnScreen();
    if (first == 0) first = shown.Digest();
    EXPECT_EQ(shown.Digest(), first) << "the screen differs from the first way's";
    ComposeFrame(*game);
    EXPECT_EQ(DifferingFromFrame(shown, game->buffer, x, y, k), 0);
    EXPECT_EQ(LitOutsideFrame(shown, x, y, 480 * k, 360 * k), 0);
  }
  Present(0);
  for (int back : {0, 1}) {
    SCOPED_TRACE(back ? "F5 again" : "back in the window");
    PressF5();
    ASSERT_EQ(game->system.Fullscreen(), back == 1);
    RunPass(*game);
    if (back) {
      ExpectServerPresentingWhereItCan();
      Shown shown = ShownOnScreen();
      ComposeFrame(*game);
      EXPECT_EQ(DifferingFromFrame(shown, game->buffer, x, y, k), 0);
      EXPECT_EQ(LitOutsideFrame(shown, x, y, 480 * k, 360 * k), 0);
      continue;
    }
    XWindowAttributes window;
    XGetWindowAttributes(_xwin.display, _xwin.window, &window);
    EXPECT_EQ(window.width, 480);
    EXPECT_EQ(window.height, 360);
    Shown shown = ShownInWindow(480, 360);
    ComposeFrame(*game);
    EXPECT_EQ(DifferingFromFrame(shown, game->buffer, 0, 0, 1), 0);
  }
}

// A window hidden and shown again, as another window passing over it would,
// is drawn again by the library from its own image: whichever way the frames
// went, it shows the last of them, not an older one.
TEST_F(PresentTest, AWindowShownAgainShowsTheLastFrame) {
  for (bool full : {false, true}) {
    SCOPED_TRACE(full ? "full screen" : "window");
    if (full) PressF5();
    ASSERT_EQ(game->system.Fullscreen(), full);
    Placement at = FramePlacement();
    Ticks(150);
    RunPass(*game);
    // A second, later frame: the one to be shown again.
    Ticks(60);
    RunPass(*game);
    ComposeFrame(*game);
    XLOCK();
    XUnmapWindow(_xwin.display, _xwin.window);
    XSync(_xwin.display, False);
    XMapWindow(_xwin.display, _xwin.window);
    XSync(_xwin.display, False);
    XUNLOCK();
    // The library's input thread answers the Expose within its 10 ms beat.
    int differing = -1;
    for (int wait = 0; wait < 100 && differing != 0; ++wait) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      Shown shown = full ? ShownOnScreen() : ShownInWindow(480, 360);
      differing = DifferingFromFrame(shown, game->buffer, at.x, at.y, at.scale);
    }
    EXPECT_EQ(differing, 0);
    EXPECT_EQ(DisplayLost(), nullptr);
  }
}

void CopyRow(const std::uint16_t* src, std::uint32_t* dst, int n) {
  for (int x = 0; x < n; ++x) dst[x] = src[x];
}
std::uint32_t identity[1 << 16];

// A request the server refuses while the frames' way is prepared means the
// other ways, not a display lost: no server makes a pixmap wider than 32767.
TEST_F(PresentTest, ARefusedRequestLeavesTheFramesToTheOtherWays) {
  if (!ServerCanPresent()) GTEST_SKIP() << "the server has no RENDER";
  for (int v = 0; v < (1 << 16); ++v) identity[v] = v;
  EXPECT_FALSE(PrepareServerPresenting({40000, 1, {0, 0, 2}, identity, CopyRow}));
  EXPECT_EQ(DisplayLost(), nullptr);
  Present(0);
  ExpectServerPresentingWhereItCan();
  RunPass(*game);
  Shown shown = ShownInWindow(480, 360);
  ComposeFrame(*game);
  EXPECT_EQ(DifferingFromFrame(shown, game->buffer, 0, 0, 1), 0);
  EXPECT_EQ(DisplayLost(), nullptr);
}

}  // namespace
