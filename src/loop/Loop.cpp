// The main loop's pass, paused or playing: ticks, then one frame.
#include "Loop.h"

#include <allegro.h>

#include "Controls.h"
#include "Desktop.h"
#include "Frame.h"
#include "Present.h"
#include "WindowProperties.h"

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

void RunPass(Game& game) {
  // Nothing due yet: give the core back for a moment rather than spin.
  if (counter.load() <= 0) rest(1);
  // After a stop from outside, the ticks that piled up in it are the pause's
  // to drop, not this batch's to run.
  for (int ran = 0; ran < maxTicksPerPass && counter.load() > 0 && !ContinuedAfterStop(); ++ran) {
    PlayTick(game);
    if (game.screenLost) return;
  }
  DrawFrame(game);
}

void PlayPass(Game& game, Pause& pause) {
  bool was = pause.on;
  if (!UpdatePause(pause, game.system.HoldsKeyboard())) {
    // Going on: the counts of the paused time are not run in a burst.
    if (was) counter.exchange(0);
    RunPass(game);
    return;
  }
  // Paused: the game stands where it was; the timer's counts, and the burst
  // of them that the library's timer delivers after a stop, are dropped.
  counter.exchange(0);
  ReadWindowAndQuitKeys(game);
  if (game.screenLost) return;
  DrawFrame(game, "Paused");
}
