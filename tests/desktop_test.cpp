// How the game meets the desktop, in a real window: the screen image's shared
// memory marked for removal after every mode the game sets, the game's belief
// in full screen true to the mode set, and X errors told apart: one about
// another resource is said once and play goes on, one about the game's own
// window is the window lost.
#include "Desktop.h"

#include <allegro.h>
#include <gtest/gtest.h>
#include <sys/shm.h>

#include <string>

#include "Library.h"
#include "OnServer.h"
#include "System.h"

namespace {

// The screen image's segment is in the system only while attached.
void ExpectSegmentMarked(const char* when) {
  SCOPED_TRACE(when);
  XShmSegmentInfo* segment = library::SharedSegment();
  if (!segment) GTEST_SKIP() << "the X server offers no MIT-SHM";
  shmid_ds status{};
  ASSERT_EQ(shmctl(segment->shmid, IPC_STAT, &status), 0);
  EXPECT_TRUE(status.shm_perm.mode & SHM_DEST);
}

// Sends X a request that fails with error, about resource id.
void FailRequest(XID id, bool drawable) {
  OnServer([&](Display* d) {
    if (drawable)
      XClearArea(d, id, 0, 0, 1, 1, False);
    else
      XFreePixmap(d, id);
  });
}

TEST(Desktop, EndingsLeaveNothingAndOnlyTheGamesWindowIsLost) {
  System system;
  ASSERT_EQ(system.Failure(), nullptr) << "is DISPLAY set?";
  ExpectSegmentMarked("the first window");
  EXPECT_FALSE(system.Fullscreen());
  for (const char* when : {"full screen", "the window again"}) {
    ASSERT_TRUE(system.ToggleFullscreen()) << when;
    EXPECT_EQ(system.Fullscreen(), !is_windowed_mode()) << when;
    ExpectSegmentMarked(when);
  }

  // Ids of the game's own connection that name nothing: BadPixmap, and a
  // BadDrawable that is not about the game's window.
  const XID nothing = library::GameWindow() + 0x777;
  testing::internal::CaptureStderr();
  FailRequest(nothing, false);
  FailRequest(nothing, true);
  std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(DisplayLost(), nullptr);
  EXPECT_EQ(said, "subwave: the X server refused a request (error 4, request 54.0); playing on\n");

  // The game's own window destroyed, then drawn on.
  Window window;
  {
    library::XLock held;
    window = library::GameWindow();
    XDestroyWindow(library::XDisplay(), window);
  }
  FailRequest(window, true);
  ASSERT_NE(DisplayLost(), nullptr);
  EXPECT_STREQ(DisplayLost(), "the game's window was closed under it");
  // The library's shutdown would wait on its threads now: the test ends here.
  std::fflush(nullptr);
  _exit(testing::Test::HasFailure() ? 1 : 0);
}

}  // namespace
