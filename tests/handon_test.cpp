// Presenting handed on in play: when the X server loses or refuses what the
// server's way of presenting holds, the next frame shows by the game's
// conversion, or by the library's where the conversion is left to it; and
// when it loses the library's own image segment, the next frame shows too.
#include "GameFixture.h"
// The game's headers before Xlib's, whose macros would spoil their names.
#include "Desktop.h"
#include "Present.h"
#include "Render.h"
#include "Shown.h"
// Then Xlib, through the library's insides.
#include "Library.h"
#include "OnServer.h"

// Xlib's extensions, once Library.h has brought in Xlib.
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xrender.h>

#include <string>

namespace {

// Another client freeing the game's resources: the server then refuses
// every request about them, as after it lost them.
const struct {
  const char* name;
  void (*lose)(Display*, const ServerResources&);
} losses[] = {
    {"the frame's picture",
     [](Display* d, const ServerResources& r) { XRenderFreePicture(d, r.picture); }},
    {"the window's picture",
     [](Display* d, const ServerResources& r) { XRenderFreePicture(d, r.windowPicture); }},
    {"the frame's pixmap", [](Display* d, const ServerResources& r) { XFreePixmap(d, r.pixmap); }},
    {"the shared segment",
     [](Display* d, const ServerResources& r) {
       XShmSegmentInfo info{};
       info.shmseg = r.segment;
       if (r.segment) XShmDetach(d, &info);
     }},
};

// The next way: the game's conversion where it holds on this server (one
// whose colours it converts), else the library's.
const struct {
  const char* name;
  unsigned leftToLibrary;
} nextWays[] = {{"the next way", 0u}, {"the library's", unsigned(presentConversion)}};

class HandOnTest : public GameTest {
 protected:
  void TearDown() override {
    LeaveToLibrary(0);
    GameTest::TearDown();
  }

  void PressF5() {
    Hold(KEY_F5);
    Ticks(1);
    Release(KEY_F5);
    Ticks(1);
  }

  // Ticks, then one frame drawn and presented, with every request done.
  void Frame() {
    Ticks(20);
    DrawFrame(*game);
    AwaitServer();
  }
};

TEST_F(HandOnTest, TheNextFrameShowsWhenTheServerLosesWhatItsWayHolds) {
  Display* other = XOpenDisplay(nullptr);
  ASSERT_NE(other, nullptr);
  int tried = 0;
  for (const auto& way : nextWays)
    for (const auto& loss : losses) {
      SCOPED_TRACE(std::string(loss.name) + " lost, on to " + way.name);
      LeaveToLibrary(way.leftToLibrary);
      PressF5();
      ASSERT_TRUE(game->system.Fullscreen());
      ServerResources held = ServerResourceIds();
      // Where the server does not take the frames this way, or shares no
      // memory, there is nothing of it to lose.
      if (!(PresentPartsInUse() & presentServer) ||
          (!held.segment && loss.lose == losses[3].lose)) {
        PressF5();
        continue;
      }
      ++tried;
      bool converted = (PresentPartsInUse() & presentConversion) != 0;
      Frame();
      testing::internal::CaptureStderr();
      loss.lose(other, held);
      XSync(other, False);
      // One frame sent to what is lost, which the server refuses; the next
      // goes the next way.
      Frame();
      Frame();
      EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
      EXPECT_EQ(PresentPartsInUse() & (presentServer | presentConversion),
                converted ? unsigned(presentConversion) : 0u);
      Shown shown = ShownOnScreen();
      ComposeFrame(*game);
      Placement at = FramePlacement();
      EXPECT_EQ(DifferingFromFrame(shown, game->buffer, at.x, at.y, at.scale), 0);
      clear_bitmap(game->buffer);
      EXPECT_EQ(DisplayLost(), nullptr);
      PressF5();
      EXPECT_FALSE(game->system.Fullscreen());
    }
  XCloseDisplay(other);
  if (tried == 0) GTEST_SKIP() << "the server's way is not in use on this server";
}

// The library's own image segment lost: whichever way puts frames through
// it, the next frame shows, in the window and in full screen.
TEST_F(HandOnTest, TheNextFrameShowsWhenTheServerLosesTheLibrarysSegment) {
  if (!library::SharedSegment()) GTEST_SKIP() << "the library's image is not shared here";
  Display* other = XOpenDisplay(nullptr);
  ASSERT_NE(other, nullptr);
  const struct {
    const char* name;
    unsigned leftToLibrary;
    bool fullscreen;
  } cases[] = {{"the window, the game's ways", 0u, false},
               {"the window, the library's way", unsigned(presentAll), false},
               {"the full screen, the library's way", unsigned(presentAll), true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LeaveToLibrary(c.leftToLibrary);
    PressF5();
    if (!c.fullscreen) PressF5();
    ASSERT_EQ(game->system.Fullscreen(), c.fullscreen);
    if (PresentPartsInUse() & presentServer) continue;
    Frame();
    testing::internal::CaptureStderr();
    XShmSegmentInfo info{};
    info.shmseg = library::SharedSegment()->shmseg;
    XShmDetach(other, &info);
    XSync(other, False);
    Frame();
    Frame();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    Shown shown = c.fullscreen ? ShownOnScreen() : ShownInWindow(480, 360);
    ComposeFrame(*game);
    Placement at = FramePlacement();
    EXPECT_EQ(DifferingFromFrame(shown, game->buffer, c.fullscreen ? at.x : 0,
                                 c.fullscreen ? at.y : 0, at.scale),
              0);
    clear_bitmap(game->buffer);
    EXPECT_EQ(DisplayLost(), nullptr);
    if (c.fullscreen) PressF5();
  }
  XCloseDisplay(other);
}

}  // namespace
