// The main loop's pass, paused or playing: ticks, then one frame.
#include "Loop.h"

#include <allegro.h>

#include "Controls.h"
#include "Desktop.h"
#include "Frame.h"
#include "Gamepad.h"
#include "Present.h"
#include "Recording.h"
#include "Sleep.h"
#include "WindowProperties.h"

void ReadWindowAndQuitKeys(Game& game) {
  // Window or full screen, once per press of F5, however short.
  if (KeyPressed(KEY_F5) && !game.system.ToggleFullscreen()) {
    game.screenLost = true;
    game.quit = true;
  }

  // Quit, by key, by the window's close button or by a signal: the rest of
  // this batch and one more frame still run. A press shorter than a tick counts.
  bool pressed = KeyPressed(KEY_ESC) | KeyPressed(KEY_F4);
  if (pressed || key[KEY_F4] || key[KEY_ESC] || QuitRequested()) game.quit = true;
  // The desktop asks whether the game still answers: it does, from here.
  AnswerDesktopPing();
}

void PlayTick(Game& game) {
  ReadWindowAndQuitKeys(game);
  // A replay hands the rules its recorded input, and the keys held change
  // nothing; once it is over the game stands on its last tick.
  TickInput input;
  if (!Replaying()) input = HeldControls();
  if (!ReplayedInput(&input)) {
    counter.fetch_sub(1);
    return;
  }
  RunTick(game, input);
  KeepTick(game, input);
}

void DrawFrame(Game& game, const char* caption) {
  // The old text calls' background, kept transparent like every text we draw.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  text_mode(-1);
#pragma GCC diagnostic pop
  WaitForRetrace();
  acquire_screen();
  ComposeFrame(game, caption);
  // The screen is looked up afresh: a mode switch replaces it.
  PresentFrame(game.buffer);
  release_screen();
}

void RunPass(Game& game, bool seen) {
  // Nothing due yet: give the core back for a moment rather than spin.
  if (counter.load() <= 0) rest(1);
  // After a stop from outside, the ticks that piled up in it are the pause's
  // to drop, not this batch's to run.
  for (int ran = 0; ran < maxTicksPerPass && counter.load() > 0 && !ContinuedAfterStop(); ++ran) {
    PlayTick(game);
    if (game.screenLost) return;
  }
  // Nobody can see the window: the frame is neither drawn nor sent, and the
  // main loop's doze paces the passes instead of the retrace.
  if (seen) DrawFrame(game);
}

void PlayPass(Game& game, Pause& pause) {
  WindowState window = ReadWindowState();
  bool was = pause.on;
  bool shown = pause.idle && !(pause.again && !window.hidden && !window.covered);
  pause.idle = false;
  pause.again = false;
  pause.unseen = false;
  // What the pad sent since the last pass, its Start among it, before the pause reads it.
  PollGamepad();
  if (!UpdatePause(pause, game.system.HoldsKeyboard())) {
    // Going on: the counts of the paused time are not run in a burst.
    if (was) counter.exchange(0);
    pause.unseen = window.hidden || window.covered;
    RunPass(game, !pause.unseen);
    return;
  }
  // Paused: the game stands where it was; the timer's counts, and the burst
  // of them that the library's timer delivers after a stop, are dropped.
  counter.exchange(0);
  bool fullscreenBefore = game.system.Fullscreen();
  ReadWindowAndQuitKeys(game);
  if (game.screenLost) return;
  // The picture under "Paused" is drawn once, again on a new screen and as
  // the last frame; in between it stands, and the pass has nothing to do.
  bool newScreen = game.system.Fullscreen() != fullscreenBefore;
  if (was && (shown || window.hidden || window.covered) && !newScreen && !game.quit) {
    pause.idle = true;
    return;
  }
  // Sent whole: the same picture again differs from the shown one nowhere.
  if (was) PresentWholeNext();
  DrawFrame(game, "Paused");
  pause.idle = !game.quit;
}
