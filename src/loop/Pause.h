// The pause beside the main loop: P or Pause pauses the game and lets it go
// on; a stop from outside (SIGSTOP or Ctrl+Z, then SIGCONT) and the window
// losing the keyboard focus pause it too. While paused no tick runs.
#pragma once

struct Game;

struct Pause {
  bool on = false;
  // P acts once per press (and so does Pause, counted as it comes in).
  bool keyDown = false;
};

// Catches SIGCONT, counts the presses of Pause and watches for the keyboard
// focus leaving the window; called once the library has started.
void InstallPauseRequests();

// The process has been continued after a stop and no pass has paused for it
// yet: the ticks that piled up during the stop are not to be run.
bool ContinuedAfterStop();

// One pass of the main loop. The pause key, a continue after a stop or a loss
// of the keyboard focus pause or go on first. Playing, it is RunPass. Paused,
// the timer's counts are dropped, the music stands, F5 and the quit keys still
// act, and the frame shows the game as it stood with "Paused" over it.
void PlayPass(Game& game, Pause& pause);
