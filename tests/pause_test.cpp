// The pause beside the main loop, through the key array, the tick counter and
// the X server: no tick runs while paused and the counts are dropped, the
// frame stands with "Paused" over it, F5 and the quit keys still act, a
// continue after a stop and a real loss of the keyboard focus pause.
#include "Pause.h"

#include <signal.h>

#include <chrono>

#include "GameFixture.h"
#include "Present.h"
#include "Shown.h"
// After the test framework, whose names Xlib's macros would spoil.
#include <X11/Xatom.h>

#include "Library.h"
#include "OnServer.h"

namespace {

class PauseTest : public GameTest {
 protected:
  static void SetUpTestSuite() {
    GameTest::SetUpTestSuite();
    InstallPauseRequests();
  }

  // One pass of the main loop with that many counts due.
  void Pass(int due) {
    counter = due;
    PlayPass(*game, pause);
  }

  // A press of the key: down for one pass, up for the next.
  void Press(int k) {
    Hold(k);
    Pass(0);
    Release(k);
    Pass(0);
  }

  // The window shows the game as it stands with "Paused" over it, where the
  // screen mode places the frame; and the caption is there to be seen.
  void ExpectPausedFrame() {
    Placement at = FramePlacement();
    Shown shown = ShownInWindow(at.x + 480 * at.scale, at.y + 360 * at.scale);
    ASSERT_GT(shown.w, 0);
    ComposeFrame(*game);
    int plain = DifferingFromFrame(shown, game->buffer, at.x, at.y, at.scale);
    ComposeFrame(*game);
    textout_centre_ex(game->buffer, font, "Paused", 240, 180, makecol(255, 255, 0), -1);
    EXPECT_EQ(DifferingFromFrame(shown, game->buffer, at.x, at.y, at.scale), 0);
    EXPECT_GT(plain, 20) << "no caption over the frame";
  }

  Pause pause;
};

TEST_F(PauseTest, PPausesAndGoesOnOncePerPressDroppingTheCounts) {
  Pass(2);
  ASSERT_EQ(game->gameTime, 2);
  Hold(KEY_P);
  Pass(5);
  EXPECT_TRUE(pause.on);
  EXPECT_EQ(game->gameTime, 2);
  EXPECT_EQ(counter, 0) << "the counts of a paused pass are dropped";
  // Held, it acts once.
  Pass(3);
  Release(KEY_P);
  Pass(4);
  EXPECT_TRUE(pause.on);
  EXPECT_EQ(game->gameTime, 2);
  EXPECT_EQ(counter, 0);
  // Going on runs none of what came in meanwhile, then ticks at the clock's pace.
  Hold(KEY_P);
  Pass(6);
  EXPECT_FALSE(pause.on);
  EXPECT_EQ(game->gameTime, 2);
  Release(KEY_P);
  Pass(3);
  EXPECT_EQ(game->gameTime, 5);
  EXPECT_EQ(counter, 0);
}

// The keys' events as the library's input thread reports them: a press
// shorter than a pass acts once, and a held key's repeated presses do not act
// again. Pause's come from X itself, as the library hides its release.
void KeyEvent(int k) { keyboard_lowlevel_callback(k); }
void KeyUpEvent(int k) { keyboard_lowlevel_callback(k | 0x80); }
void PauseKeyEvent(bool pressed) {
  library::KeyEventHandler()(pressed, XKeysymToKeycode(library::XDisplay(), XK_Pause));
}

TEST_F(PauseTest, EachPressOfPOrPauseTogglesOnceHoweverShortOrLong) {
  struct Case {
    const char* name;
    void (*down)();
    void (*up)();
  } cases[] = {
      {"P", [] { KeyEvent(KEY_P); }, [] { KeyUpEvent(KEY_P); }},
      {"Pause", [] { PauseKeyEvent(true); }, [] { PauseKeyEvent(false); }},
  };
  ASSERT_NE(keyboard_lowlevel_callback, nullptr);
  ASSERT_NE(library::KeyEventHandler(), nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Down and up between two passes.
    c.down();
    c.up();
    Pass(5);
    EXPECT_TRUE(pause.on);
    EXPECT_EQ(game->gameTime, 0);
    // Held for a second: the autorepeat's presses come with no release.
    for (int i = 0; i < 30; ++i) {
      c.down();
      Pass(1);
    }
    EXPECT_FALSE(pause.on);
    EXPECT_EQ(game->gameTime, 29) << "the first pass goes on, the others play";
    c.up();
    Pass(2);
    EXPECT_FALSE(pause.on);
    game->gameTime = 0;
  }
  // The library's flips of Pause are not counted twice.
  KeyEvent(KEY_PAUSE);
  KeyUpEvent(KEY_PAUSE);
  Pass(1);
  EXPECT_FALSE(pause.on);
}

// Esc and F5, pressed and let go between two ticks, act once.
TEST_F(PauseTest, PressesOfEscAndF5ShorterThanATickAct) {
  KeyEvent(KEY_F5);
  KeyUpEvent(KEY_F5);
  Pass(1);
  EXPECT_TRUE(game->system.Fullscreen());
  for (int i = 0; i < 10; ++i) {
    KeyEvent(KEY_F5);
    Pass(1);
  }
  KeyUpEvent(KEY_F5);
  EXPECT_FALSE(game->system.Fullscreen()) << "a held F5 switched more than once";
  Pass(1);
  EXPECT_FALSE(game->system.Fullscreen());
  EXPECT_FALSE(game->quit);
  KeyEvent(KEY_ESC);
  KeyUpEvent(KEY_ESC);
  Pass(1);
  EXPECT_TRUE(game->quit);
}

TEST_F(PauseTest, WhilePausedTheFrameStandsWithPausedOverItAndMovesAgainAfter) {
  Hold(KEY_ENTER);
  Pass(20);
  Release(KEY_ENTER);
  Hold(KEY_P);
  Pass(1);
  Release(KEY_P);
  float enemyX = game->enemies[0].X();
  std::uint64_t first = ShownInWindow(480, 360).Digest();
  for (int i = 0; i < 5; ++i) Pass(2);
  EXPECT_EQ(game->enemies[0].X(), enemyX);
  EXPECT_EQ(ShownInWindow(480, 360).Digest(), first);
  ExpectPausedFrame();
  Press(KEY_P);
  EXPECT_FALSE(pause.on);
  Pass(3);
  EXPECT_NE(game->enemies[0].X(), enemyX);
  EXPECT_NE(ShownInWindow(480, 360).Digest(), first);
}

TEST_F(PauseTest, EscAndF4QuitAtOnceWhilePaused) {
  for (int k : {KEY_ESC, KEY_F4}) {
    SCOPED_TRACE(k == KEY_ESC ? "Esc" : "F4");
    game->quit = false;
    Press(KEY_P);
    ASSERT_TRUE(pause.on);
    double time = game->gameTime;
    Hold(k);
    Pass(3);
    Release(k);
    EXPECT_TRUE(game->quit);
    EXPECT_EQ(game->gameTime, time);
    Press(KEY_P);
  }
}

TEST_F(PauseTest, F5SwitchesWhilePausedAndTheGameStaysPaused) {
  Press(KEY_P);
  Hold(KEY_F5);
  Pass(2);
  EXPECT_TRUE(game->system.Fullscreen());
  EXPECT_FALSE(game->screenLost);
  EXPECT_TRUE(pause.on);
  ExpectPausedFrame();
  Release(KEY_F5);
  Pass(0);
  Hold(KEY_F5);
  Pass(2);
  Release(KEY_F5);
  EXPECT_FALSE(game->system.Fullscreen());
  EXPECT_TRUE(pause.on);
  EXPECT_EQ(game->gameTime, 0);
  ExpectPausedFrame();
}

// After a stop the library's timer delivers every count it missed at once;
// a batch that has begun runs none of them, and the pass after it pauses.
TEST_F(PauseTest, AContinueAfterAStopPausesAndTheStoppedTimesTicksAreNotRun) {
  Pass(2);
  counter = 450;
  raise(SIGCONT);
  RunPass(*game);
  EXPECT_EQ(game->gameTime, 2) << "a batch ran the stopped time's ticks";
  Pass(450);
  EXPECT_TRUE(pause.on);
  EXPECT_EQ(counter, 0);
  // Counts that come in later still belong to the stop.
  Pass(300);
  EXPECT_EQ(game->gameTime, 2);
  Press(KEY_P);
  EXPECT_FALSE(pause.on);
  Pass(2);
  EXPECT_EQ(game->gameTime, 4);
}

class FocusTest : public PauseTest {
 protected:
  void SetUp() override {
    PauseTest::SetUp();
    OnServer([this](Display* d) {
      other = XCreateSimpleWindow(d, DefaultRootWindow(d), 600, 400, 100, 100, 0, 0, 0);
      XMapWindow(d, other);
    });
  }
  void TearDown() override {
    OnServer([this](Display* d) { XDestroyWindow(d, other); });
    PauseTest::TearDown();
  }

  // Gives the game's window the focus, then does what the case does to it,
  // and waits until the library has seen the window's FocusOut, which lets
  // go of every key it holds.
  void MoveFocus(void (*act)(Window other)) {
    SetFocus(library::Windows().managed);
    Pass(0);
    Hold(KEY_Z);
    act(other);
    ASSERT_TRUE(FocusOutSeen()) << "no FocusOut reached the game";
    for (int i = 0; i < 3; ++i) Pass(0);
  }

  // Whether the library saw a FocusOut within 2 s: it lets go of every key it
  // holds then, KEY_Z among them.
  static bool FocusOutSeen() {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (key[KEY_Z] && std::chrono::steady_clock::now() < end) rest(1);
    return !key[KEY_Z];
  }

  static void SetFocus(Window w) {
    OnServer([w](Display* d) { XSetInputFocus(d, w, RevertToParent, CurrentTime); });
  }

  Window other = None;
};

TEST_F(FocusTest, FocusToAnotherWindowPausesAndComingBackDoesNotGoOn) {
  MoveFocus([](Window w) { SetFocus(w); });
  EXPECT_TRUE(pause.on);
  SetFocus(library::Windows().managed);
  for (int i = 0; i < 5; ++i) Pass(2);
  EXPECT_TRUE(pause.on) << "the game went on by itself";
  EXPECT_EQ(game->gameTime, 0);
  Press(KEY_P);
  EXPECT_FALSE(pause.on);
}

// A FocusOut comes with each of these, yet the keys are still the game's.
TEST_F(FocusTest, FocusOutsThatLeaveTheKeysWithTheGameDoNotPause) {
  struct Case {
    const char* name;
    void (*act)(Window other);
  } cases[] = {
      {"the focus following the pointer", [](Window) { SetFocus(PointerRoot); }},
      {"the root window taking the focus, as after full screen",
       [](Window) { SetFocus(DefaultRootWindow(library::XDisplay())); }},
      {"the focus moving into the game's inner window",
       [](Window) { SetFocus(library::GameWindow()); }},
      {"a grab of the keyboard, as a window manager's Alt+Tab",
       [](Window) {
         OnServer([](Display* d) {
           XGrabKeyboard(d, DefaultRootWindow(d), False, GrabModeAsync, GrabModeAsync, CurrentTime);
         });
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MoveFocus(c.act);
    EXPECT_FALSE(pause.on);
    OnServer([](Display* d) { XUngrabKeyboard(d, CurrentTime); });
    if (pause.on) Press(KEY_P);
  }
}

// The focus on no window: a window manager's doing when it shows another
// workspace (sway), so the game pauses; with no manager, a moment of F5's
// mapping the window again, so it plays on. A manager is one that the root's
// _NET_SUPPORTING_WM_CHECK names by a window that exists.
TEST_F(FocusTest, FocusOnNoWindowPausesWhereAWindowManagerRuns) {
  Window gone = None;
  Atom property = None;
  OnServer([&](Display* d) {
    gone = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    XDestroyWindow(d, gone);
    property = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
  });
  struct Case {
    const char* name;
    Window check;  // None: no property at all
    bool pauses;
  } cases[] = {
      {"no window manager", None, false},
      {"a window manager's check window", other, true},
      {"the check window of a manager that has ended", gone, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OnServer([&](Display* d) {
      if (c.check != None)
        XChangeProperty(d, DefaultRootWindow(d), property, XA_WINDOW, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&c.check), 1);
      else
        XDeleteProperty(d, DefaultRootWindow(d), property);
    });
    MoveFocus([](Window) { SetFocus(None); });
    EXPECT_EQ(pause.on, c.pauses);
    if (pause.on) Press(KEY_P);
  }
  OnServer([property](Display* d) { XDeleteProperty(d, DefaultRootWindow(d), property); });
}

// Paused by Pause, then the focus gone while it is held: the library lets go
// of its flip, which is no press, and X sends the game no release; the next
// press of Pause goes on all the same.
TEST_F(FocusTest, PauseLetGoOfInAnotherWindowStillGoesOnAtTheNextPress) {
  key[KEY_PAUSE] = -1;
  PauseKeyEvent(true);
  KeyEvent(KEY_PAUSE);
  Pass(0);
  ASSERT_TRUE(pause.on);
  MoveFocus([](Window) { SetFocus(DefaultRootWindow(library::XDisplay())); });
  EXPECT_EQ(key[KEY_PAUSE], 0);
  EXPECT_TRUE(pause.on) << "the library's letting go of Pause went on with the game";
  PauseKeyEvent(true);
  Pass(0);
  EXPECT_FALSE(pause.on) << "the next press of Pause did not go on";
  PauseKeyEvent(false);
}

// The game's own full screen holds the keyboard, whatever has the focus.
TEST_F(FocusTest, FocusElsewhereInFullScreenDoesNotPause) {
  Hold(KEY_F5);
  Pass(1);
  Release(KEY_F5);
  ASSERT_TRUE(game->system.Fullscreen());
  Pass(0);
  Hold(KEY_Z);
  SetFocus(other);
  EXPECT_TRUE(FocusOutSeen()) << "no FocusOut reached the game";
  for (int i = 0; i < 3; ++i) Pass(1);
  EXPECT_FALSE(pause.on);
  Hold(KEY_F5);
  Pass(1);
  Release(KEY_F5);
  EXPECT_FALSE(game->system.Fullscreen());
}

}  // namespace
