// Frames as the X server shows them: the game's own ways of presenting give
// the library's picture, frame for frame, wherever the library's is right, and
// the right colours where it is not; F5's full screen fills the screen by
// whole pixels, centred on black, at the screen's size of the moment,
// whichever does the scaling.
#include "Present.h"

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Desktop.h"
#include "Draw.h"
#include "GameFixture.h"
#include "Render.h"
#include "Shown.h"
// After the test framework, whose names Xlib's macros would spoil.
#include "Library.h"
#include "OnServer.h"

// Xlib's extensions, once Library.h has brought in Xlib.
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xrender.h>

#include "Parts.h"

namespace {

// What presenting does on a server of each depth the game can meet.
struct DepthCase {
  int depth;
  // The game writes the X image itself: the library converts the frame there.
  bool converted;
  // The library's colours are right, so the game's must be the library's.
  bool libraryRight;
  // How far a field may be from the game's colour, in 8-bit levels: 0 for
  // exactly the game's pixel; half a level of 5 bits, and Allegro's rounding,
  // where the game rounds to the server's 5-5-5; a whole level of the 3-3-2
  // colour map where the library truncates to it.
  int tolerance;
};
const DepthCase depths[] = {{8, false, true, 85},
                            {15, true, false, 5},
                            {16, false, true, 0},
                            {24, true, true, 0},
                            {30, true, true, 0}};

const DepthCase& ThisServer() {
  for (const DepthCase& d : depths)
    if (d.depth == ServerDepth()) return d;
  ADD_FAILURE() << "no case for a " << ServerDepth() << "-bit server";
  return depths[3];
}

// The ways a frame can reach the screen: the server scaling it, the game
// scaling it itself, the library's stretch_blit.
const struct {
  const char* name;
  unsigned leftToLibrary;
} ways[] = {{"the server's way", 0u},
            {"the game's own scaling", unsigned(presentServer)},
            {"the library's way", unsigned(presentAll)}};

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
    PrepareBackground(game->backgroundImage, true);
  }

  // Whether this server has RENDER, which the frames' way through it needs.
  static bool ServerCanPresent() {
    int event, error;
    return XRenderQueryExtension(library::XDisplay(), &event, &error);
  }

  // The server takes the frames wherever it has RENDER: the game's own pixels
  // on a 5-6-5 server, and scaled ones where the game converts them itself
  // into the library's 32-bit pixels.
  void ExpectServerPresentingWhereItCan() {
    unsigned own = PresentPartsInUse();
    bool server = (own & presentServer) != 0;
    bool scaled = FramePlacement().scale > 1;
    bool wide = library::DescribeScreenImage().imageBits == 32;
    bool expected = ServerCanPresent() &&
                    (ServerDepth() == 16 || (scaled && wide && (own & presentConversion)));
    EXPECT_EQ(server, expected);
    if (server) {
      EXPECT_EQ(ServerSharesMemory(), bool(XShmQueryExtension(library::XDisplay())));
    }
    EXPECT_EQ(DisplayLost(), nullptr);
  }

  // The frame now in the back buffer presented as the game presents each.
  void PresentBuffer() {
    acquire_screen();
    PresentFrame(game->buffer);
    release_screen();
  }

  // A way of presenting prepared afresh, and its first frame of a game some
  // way along presented.
  void StartPresenting(unsigned leftToLibrary) {
    Present(leftToLibrary);
    Ticks(120);
    ComposeFrame(*game);
    PresentBuffer();
  }

  // How many pixels the screen shows otherwise than the frame in the buffer.
  int Differing() {
    Placement at = FramePlacement();
    Shown shown = game->system.Fullscreen() ? ShownOnScreen() : ShownInWindow(480, 360);
    return DifferingFromFrame(shown, game->buffer, at.x, at.y, at.scale, ThisServer().tolerance);
  }

  // A pixel of the frame made black where it is bright, white where it is dark.
  void Change(int x, int y) {
    int c = getpixel(game->buffer, x, y);
    bool bright = getr(c) + getg(c) + getb(c) > 3 * 128;
    putpixel(game->buffer, x, y, bright ? makecol(0, 0, 0) : makecol(255, 255, 255));
  }

  // Frames that differ from the last presented in a pixel at each edge, in
  // pixels scattered over more rows than the areas sent, and in none: each way
  // that presents them shows every one exactly, and shows it again on an Expose.
  void ExpectEveryChangeShown() {
    // Each change presented where `present`, else with the next.
    const struct {
      const char* name;
      int x, y;
      bool present;
    } pixels[] = {{"the top-left corner", 0, 0, true}, {"the top row", 240, 0, true},
                  {"the bottom row", 240, 359, true},  {"the first column", 0, 180, true},
                  {"the last column", 479, 180, true}, {"the bottom-right corner", 479, 359, true},
                  {"two rows apart", 100, 100, false}, {"two rows apart", 300, 102, true}};
    // The game's own ways, which send the changes; the library's clears the
    // buffer after every frame and sends it whole.
    for (const auto& way : ways) {
      if (way.leftToLibrary == presentAll) continue;
      SCOPED_TRACE(way.name);
      StartPresenting(way.leftToLibrary);
      EXPECT_EQ(Differing(), 0) << "the first frame";
      for (const auto& p : pixels) {
        SCOPED_TRACE(std::string("one pixel changed at ") + p.name);
        Change(p.x, p.y);
        if (!p.present) continue;
        PresentBuffer();
        EXPECT_EQ(Differing(), 0);
      }
      for (int i = 0; i < 3 * present::maxAreas; ++i) Change(i * 37 % 480, i * 7);
      PresentBuffer();
      EXPECT_EQ(Differing(), 0) << "pixels changed on " << 3 * present::maxAreas << " rows";
      PresentBuffer();
      EXPECT_EQ(Differing(), 0) << "a frame that changes nothing";
      // Drawn over through the library, the screen takes the next frame whole.
      acquire_screen();
      clear_to_color(screen, makecol(1, 2, 3));
      release_screen();
      PresentBuffer();
      EXPECT_EQ(Differing(), 0) << "the same frame after a clear of the screen";
      EXPECT_EQ(DifferingAfterExpose([&] { return Differing(); }), 0)
          << "shown again after an Expose";
    }
    Present(0);
  }

  // Hides the window and shows it again, as another window passing over it
  // would, and waits for the library's input thread to answer the Expose
  // (within its 10 ms beat): how many pixels `differing` counts by then.
  static int DifferingAfterExpose(const std::function<int()>& differing) {
    OnServer([](Display* d) {
      XUnmapWindow(d, library::GameWindow());
      XSync(d, False);
      XMapWindow(d, library::GameWindow());
    });
    int left = -1;
    for (int wait = 0; wait < 100 && left != 0; ++wait) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      left = differing();
    }
    return left;
  }

  // One press of F5, as the player makes it.
  void PressF5() {
    Hold(KEY_F5);
    Ticks(1);
    Release(KEY_F5);
    Ticks(1);
  }

  // A game played from its start by a script of held keys, with the digest
  // of every frame as the window shows it, and how many pixels of every
  // seventh frame show another colour than the frame composed.
  std::vector<std::uint64_t> PlayScript(int* wrong) {
    ShutDown(*game);
    std::srand(seed);
    game = std::make_unique<Game>(*system);
    EXPECT_EQ(StartUp(*game), "");
    FastRetraces retraces;
    std::vector<std::uint64_t> frames;
    *wrong = 0;
    int tolerance = ThisServer().tolerance;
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
      Shown shown = ShownInWindow(480, 360);
      frames.push_back(shown.Digest());
      if (pass % 7 == 0) {
        ComposeFrame(*game);
        *wrong += DifferingFromFrame(shown, game->buffer, 0, 0, 1, tolerance);
      }
    }
    EXPECT_TRUE(game->theEnd) << "the script reaches the end screen";
    return frames;
  }
};

TEST_F(PresentTest, EveryFrameOfAScriptedGameIsTheLibrarysOwnWhereTheLibrarysIsRight) {
  const DepthCase& server = ThisServer();
  SCOPED_TRACE(std::to_string(server.depth) + "-bit server");
  int libraryWrong = 0, ourWrong = 0;
  Present(presentAll);
  std::vector<std::uint64_t> library = PlayScript(&libraryWrong);
  Present(0);
  unsigned own = PresentPartsInUse();
  std::vector<std::uint64_t> ours = PlayScript(&ourWrong);
  EXPECT_TRUE(own & presentBackground);
  EXPECT_TRUE(own & presentRetrace);
  EXPECT_EQ((own & presentConversion) != 0, server.converted);
  ExpectServerPresentingWhereItCan();
  if (server.libraryRight) {
    ASSERT_EQ(ours.size(), library.size());
    int differing = 0, first = -1;
    for (std::size_t i = 0; i < ours.size(); ++i)
      if (ours[i] != library[i] && differing++ == 0) first = static_cast<int>(i);
    EXPECT_EQ(differing, 0) << "of " << ours.size() << " frames, the first at frame " << first;
  } else {
    // The library's colours fail the check that the game's pass.
    EXPECT_GT(libraryWrong, 0);
  }
  EXPECT_EQ(ourWrong, 0);
}

// The scale F5's full screen must take on the screens the tests run on.
struct ScreenCase {
  int w, h, scale;
};
const ScreenCase screens[] = {
    {960, 720, 2}, {1024, 768, 2}, {1920, 1080, 3}, {2560, 1440, 4}, {3840, 2160, 6}};

class FullScreenTest : public PresentTest {
 protected:
  // F5 to the full screen and back, each presented the game's way and the
  // library's: the picture where the screen's size puts it, nothing lit
  // around it, and the window as it was.
  void ExpectFullScreenAndBack() {
    int w, h;
    ScreenSize(&w, &h);
    const ScreenCase* expected = nullptr;
    for (const ScreenCase& s : screens)
      if (s.w == w && s.h == h) expected = &s;
    ASSERT_NE(expected, nullptr) << "no expected scale for a " << w << " x " << h << " screen";
    int k = expected->scale, x = (w - 480 * k) / 2, y = (h - 360 * k) / 2;
    int tolerance = ThisServer().tolerance;
    for (const auto& way : ways) {
      SCOPED_TRACE(way.name);
      // The library's colours, where they are wrong, are not the game's to check.
      bool colours = way.leftToLibrary != presentAll || ThisServer().libraryRight;
      LeaveToLibrary(way.leftToLibrary);
      Ticks(200);
      PressF5();
      ASSERT_TRUE(game->system.Fullscreen());
      RunPass(*game);
      if (way.leftToLibrary == 0) ExpectServerPresentingWhereItCan();
      Placement at = FramePlacement();
      EXPECT_EQ(at.scale, k);
      EXPECT_EQ(at.x, x);
      EXPECT_EQ(at.y, y);
      Shown shown = ShownOnScreen();
      ComposeFrame(*game);
      if (colours) {
        EXPECT_EQ(DifferingFromFrame(shown, game->buffer, x, y, k, tolerance), 0);
      }
      EXPECT_EQ(LitOutsideFrame(shown, x, y, 480 * k, 360 * k), 0);

      PressF5();
      ASSERT_FALSE(game->system.Fullscreen());
      RunPass(*game);
      if (way.leftToLibrary == 0) ExpectServerPresentingWhereItCan();
      XWindowAttributes window;
      XGetWindowAttributes(library::XDisplay(), library::GameWindow(), &window);
      EXPECT_EQ(window.width, 480);
      EXPECT_EQ(window.height, 360);
      shown = ShownInWindow(480, 360);
      ComposeFrame(*game);
      if (colours) {
        EXPECT_EQ(DifferingFromFrame(shown, game->buffer, 0, 0, 1, tolerance), 0);
      }
    }
  }
};

TEST_F(FullScreenTest, FillsTheScreenByWholePixelsAndF5ComesBack) { ExpectFullScreenAndBack(); }

TEST_F(FullScreenTest, ShowsEveryChangeOfAFrame) {
  PressF5();
  ASSERT_TRUE(game->system.Fullscreen());
  ExpectEveryChangeShown();
}

// A mode set leaves the screen black: the first frame after F5, and after F5
// back, is shown whole even where it is the very frame presented last.
TEST_F(FullScreenTest, TheFirstFrameOfEachModeIsShownWhole) {
  for (const auto& way : ways) {
    if (way.leftToLibrary == presentAll) continue;
    SCOPED_TRACE(way.name);
    StartPresenting(way.leftToLibrary);
    EXPECT_EQ(Differing(), 0) << "in the window";
    // The ticks of the presses change the game, not the frame in the buffer.
    PressF5();
    ASSERT_TRUE(game->system.Fullscreen());
    PresentBuffer();
    EXPECT_EQ(Differing(), 0) << "the same frame in full screen";
    PressF5();
    ASSERT_FALSE(game->system.Fullscreen());
    PresentBuffer();
    EXPECT_EQ(Differing(), 0) << "the same frame in the window again";
  }
}

// A monitor changed in play: the full screen takes the screen's new size, not
// the one the game started on, and shows the whole picture.
// The screen resized by xrandr, which complains of the output it cannot fit
// and resizes the screen all the same; back to its size when it goes.
class Resized {
 public:
  Resized(int w, int h) {
    ScreenSize(&oldW, &oldH);
    Resize(w, h);
  }
  ~Resized() { Resize(oldW, oldH); }

 private:
  static void Resize(int w, int h) {
    std::string command =
        "xrandr --fb " + std::to_string(w) + "x" + std::to_string(h) + " >/dev/null 2>&1";
    [[maybe_unused]] int ignored = std::system(command.c_str());
  }
  int oldW, oldH;
};

TEST_F(FullScreenTest, FollowsTheScreenMadeSmallerInPlay) {
  if (std::system("command -v xrandr >/dev/null") != 0) GTEST_SKIP() << "no xrandr";
  int w, h;
  ScreenSize(&w, &h);
  Resized smaller(w == 1920 ? 1024 : 960, w == 1920 ? 768 : 720);
  int now;
  ScreenSize(&now, &h);
  ASSERT_NE(now, w) << "the server did not change its size";
  ExpectFullScreenAndBack();
}

// Where the library's X state does not read back as the game's ways expect,
// as after a rebuild of the library with other options, they stand aside.
// The server holding the window elsewhere than the library recorded is such
// a difference.
TEST_F(PresentTest, AWindowWhereTheLibraryDoesNotHaveItLeavesPresentingToTheLibrary) {
  const DepthCase& server = ThisServer();
  OnServer(
      [](Display* d) { XReparentWindow(d, library::GameWindow(), DefaultRootWindow(d), 0, 0); });
  Present(0);
  unsigned own = PresentPartsInUse();
  EXPECT_FALSE(own & presentRetrace);
  EXPECT_FALSE(own & presentConversion);
  EXPECT_TRUE(own & presentBackground);
  // The library's frames, in the library's colours where those are right.
  for (int frame = 0; frame < 3 && server.libraryRight; ++frame) {
    Ticks(30);
    DrawFrame(*game);
    Shown shown = ShownInWindow(480, 360);
    ComposeFrame(*game);
    EXPECT_EQ(DifferingFromFrame(shown, game->buffer, 0, 0, 1, server.tolerance), 0);
  }

  OnServer([](Display* d) {
    XReparentWindow(d, library::GameWindow(), library::Windows().managed, 0, 0);
  });
  Present(0);
  EXPECT_TRUE(PresentPartsInUse() & presentRetrace);
}

// The shared X image is written in place, by the library's copy or the
// game's: a frame must not write it while the server may still be reading the
// last one out of it, or the server shows a picture half of the next. With
// the server stopped after a frame, the next waits, the image untouched,
// until the server has gone on.
TEST_F(PresentTest, AFrameWaitsForTheServerToHaveReadTheLastOneBeforeWritingTheImage) {
  const char* server = std::getenv("XVFB_PID");
  ASSERT_NE(server, nullptr) << "run under tests/xvfb-run.sh";
  if (!library::SharedSegment()) GTEST_SKIP() << "the image is not shared here";
  // The library's image, written by the library's copy or the game's own.
  Present(presentServer);
  ASSERT_TRUE(PresentPartsInUse() & presentRetrace);
  // The input thread's own round trips would wait on the stopped server too.
  library::InstalledBackgroundThread().disable();
  clear_to_color(game->buffer, makecol(255, 0, 0));
  PresentFrame(game->buffer);
  AwaitServer();

  pid_t xvfb = std::atoi(server);
  kill(xvfb, SIGSTOP);
  clear_to_color(game->buffer, makecol(0, 255, 0));
  PresentFrame(game->buffer);
  const XImage* image = library::LibraryImage();
  std::size_t bytes = static_cast<std::size_t>(image->bytes_per_line) * image->height;
  std::vector<char> first(image->data, image->data + bytes);
  std::atomic<bool> written{false};
  std::thread next([&] {
    clear_to_color(game->buffer, makecol(0, 0, 255));
    PresentFrame(game->buffer);
    written = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  bool waited = !written;
  bool untouched = std::memcmp(first.data(), image->data, bytes) == 0;
  kill(xvfb, SIGCONT);
  next.join();
  library::InstalledBackgroundThread().enable();
  EXPECT_TRUE(waited) << "the next frame went on while the server was stopped";
  EXPECT_TRUE(untouched) << "the image was written before the server read the last frame";
  EXPECT_NE(std::memcmp(first.data(), image->data, bytes), 0) << "the next frame never came";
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
    EXPECT_EQ(DifferingAfterExpose([&] {
                Shown shown = full ? ShownOnScreen() : ShownInWindow(480, 360);
                return DifferingFromFrame(shown, game->buffer, at.x, at.y, at.scale,
                                          ThisServer().tolerance);
              }),
              0);
    EXPECT_EQ(DisplayLost(), nullptr);
  }
}

TEST_F(PresentTest, AWindowShowsEveryChangeOfAFrame) { ExpectEveryChangeShown(); }

// The areas found to have changed hold every pixel that did, however the
// changes lie, and none is found where nothing changed.
TEST_F(PresentTest, TheChangedAreasHoldEveryChangedPixel) {
  BITMAP* before = create_bitmap(480, 360);
  ASSERT_NE(before, nullptr);
  const struct {
    const char* name;
    int count, dx, dy;  // pixels changed, a step apart
  } cases[] = {{"none", 0, 0, 0},
               {"one", 1, 0, 0},
               {"a row", 480, 1, 0},
               {"a column", 360, 0, 1},
               {"a diagonal", 360, 1, 1},
               {"scattered", 200, 131, 17},
               {"in every row", 360, 479, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(present::PrepareChanges(true));
    Ticks(30);
    ComposeFrame(*game);
    present::Area areas[present::maxAreas];
    ASSERT_EQ(present::ChangedAreas(game->buffer, areas), 1) << "the first frame goes whole";
    EXPECT_EQ(areas[0].w * areas[0].h, 480 * 360);
    blit(game->buffer, before, 0, 0, 0, 0, 480, 360);
    for (int i = 0; i < c.count; ++i) Change((7 + i * c.dx) % 480, (3 + i * c.dy) % 360);
    int count = present::ChangedAreas(game->buffer, areas);
    EXPECT_LE(count, present::maxAreas);
    int outside = 0, changed = 0;
    for (int y = 0; y < 360; ++y)
      for (int x = 0; x < 480; ++x) {
        if (getpixel(before, x, y) == getpixel(game->buffer, x, y)) continue;
        ++changed;
        bool in = false;
        for (int i = 0; i < count && !in; ++i)
          in = x >= areas[i].x && x < areas[i].x + areas[i].w && y >= areas[i].y &&
               y < areas[i].y + areas[i].h;
        outside += !in;
      }
    EXPECT_EQ(outside, 0) << "of " << changed << " changed pixels";
    if (c.count == 0) {
      EXPECT_EQ(count, 0);
    }
    EXPECT_EQ(present::ChangedAreas(game->buffer, areas), 0) << "the same frame again";
  }
  destroy_bitmap(before);
  Present(0);
}

// The ships' own masked copy draws what masked_blit draws, wherever the ship
// and the part of the sheet lie: inside, across each edge of the frame or of
// its clipping rectangle, past the sheet's edges, or nowhere.
TEST_F(PresentTest, TheShipsMaskedCopyIsTheLibrarys) {
  BITMAP* sheet = create_bitmap(100, 60);
  BITMAP* ours = create_bitmap(480, 360);
  BITMAP* library = create_bitmap(480, 360);
  ASSERT_TRUE(sheet && ours && library);
  // Every other pixel see-through, in runs that start anywhere in eight.
  for (int y = 0; y < sheet->h; ++y)
    for (int x = 0; x < sheet->w; ++x)
      putpixel(sheet, x, y, (x * 7 + y * 3) % 5 < 2 ? bitmap_mask_color(sheet) : x * 601 + y * 97);
  const struct {
    const char* name;
    int sx, sy, dx, dy, w, h;
    bool clipped;  // a clipping rectangle smaller than the frame
  } cases[] = {{"inside", 10, 5, 200, 100, 45, 40, false},
               {"across the left edge", 0, 0, -13, 50, 47, 21, false},
               {"across the top edge", 3, 2, 100, -9, 40, 30, false},
               {"across the right edge", 0, 0, 461, 200, 47, 21, false},
               {"across the bottom edge", 0, 0, 100, 350, 47, 21, false},
               {"past the sheet's right and bottom", 80, 50, 10, 10, 47, 21, false},
               {"from before the sheet", -5, -7, 10, 10, 47, 21, false},
               {"outside", 0, 0, 500, 10, 47, 21, false},
               {"far left", 0, 0, -100, 10, 47, 21, false},
               {"across a clipping rectangle", 0, 0, 95, 45, 47, 21, true},
               {"one pixel wide", 1, 1, 7, 7, 1, 9, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (BITMAP* b : {ours, library}) {
      clear_to_color(b, makecol(10, 200, 30));
      set_clip_rect(b, c.clipped ? 100 : 0, c.clipped ? 50 : 0, c.clipped ? 129 : 479,
                    c.clipped ? 59 : 359);
    }
    LeaveToLibrary(0);
    DrawMasked(ours, sheet, c.sx, c.sy, c.dx, c.dy, c.w, c.h);
    masked_blit(sheet, library, c.sx, c.sy, c.dx, c.dy, c.w, c.h);
    int differing = 0;
    for (int y = 0; y < 360; ++y)
      differing += std::memcmp(ours->line[y], library->line[y], 480 * 2) != 0;
    EXPECT_EQ(differing, 0) << "rows differing";
  }
  destroy_bitmap(sheet);
  destroy_bitmap(ours);
  destroy_bitmap(library);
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
  Present(0);
  ComposeFrame(*game);
  PresentBuffer();
  EXPECT_FALSE(PrepareServerPresenting({40000, 1, {0, 0, 2}, identity, CopyRow}));
  EXPECT_EQ(DisplayLost(), nullptr);
  Present(0);
  ExpectServerPresentingWhereItCan();
  // The frame presented before, shown whole after the way was made again.
  PresentBuffer();
  EXPECT_EQ(Differing(), 0);
  RunPass(*game);
  Shown shown = ShownInWindow(480, 360);
  ComposeFrame(*game);
  EXPECT_EQ(DifferingFromFrame(shown, game->buffer, 0, 0, 1, ThisServer().tolerance), 0);
  EXPECT_EQ(DisplayLost(), nullptr);
}

}  // namespace
