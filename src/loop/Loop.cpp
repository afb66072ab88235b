// The main loop's pass, paused or playing: ticks, then one frame.
#include "Loop.h"

#include <allegro.h>

#include "Controls.h"
#include "Desktop.h"
#include "Frame.h"
#include "Present.h"
#include "WindowProperties.h"
#include "Sleep.h"

void ReadWindowAndQuitKeys(Game& game) {
  // Window or full screen, once per press of F5.
  bool f5 = key[KEY_F5];
  if (f5 && !game.f5Down && !game.system.ToggleFullscreen()) {
    game.screenLost = true;
    game.quit = true;
  }
  game.f5Down = f5;

  // Quit, by key, by the window's close button or by a signal: the rest of
  // this batch and one more frame still run.
  if (key[KEY_F4] || key[KEY_ESC] || QuitRequested()) game.quit = true;
  // The desktop asks whether the game still answers: it does, from here.
  AnswerDesktopPing();
}

void PlayTick(Game& game) {
  ReadWindowAndQuitKeys(game);
  RunTick(game, HeldControls());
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
  // retrace still paces the pass.
  if (seen)
    DrawFrame(game);
  else
    WaitForRetrace();
}

void PlayPass(Game& game, Pause& pause) {
  WindowState window = ReadWindowState();
  bool was = pause.on;
  bool shown = pause.idle;
  pause.idle = false;
  if (!UpdatePause(pause, game.system.HoldsKeyboard())) {
    // Going on: the counts of the paused time are not run in a burst.
    if (was) counter.exchange(0);
    RunPass(game, !window.hidden && !window.covered);
    return;
  }
  // Paused: the game stands where it was; the timer's counts, and the burst
  // of them that the library's timer delivers after a stop, are dropped.
  counter.exchange(0);
  bool f5Before = game.f5Down;
  ReadWindowAndQuitKeys(game);
  if (game.screenLost) return;
  // The picture under "Paused" is drawn once, again on a new screen and as
  // the last frame; in between it stands, and the pass has nothing to do.
  bool newScreen = game.f5Down && !f5Before;
  if (was && (shown || window.hidden || window.covered) && !newScreen && !game.quit) {
    pause.idle = true;
    return;
  }
  DrawFrame(game, "Paused");
  pause.idle = !game.quit;
}
