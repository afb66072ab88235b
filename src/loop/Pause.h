// The pause beside the main loop: its key, a stop from outside (then SIGCONT) and the
// window losing the keyboard focus pause the game; while paused no tick runs.
#pragma once

struct Pause {
  bool on = false;
  // The last pass was paused with its picture already on the screen: there
  // is nothing to do until something happens.
  bool idle = false;
  // The paused picture is due once more: a compositing manager (mutter) can
  // miss the damage of a window's only frame after a focus change.
  bool again = false;
  // The last pass played on with nobody to see the window: the loop may wait
  // for the next ticks, which are counted meanwhile.
  bool unseen = false;
};

// Catches SIGCONT, counts the keys that act once and watches the focus leave the window;
// once the library has started.
void InstallPauseRequests();

// The process has been continued after a stop and no pass has paused for it
// yet: the ticks that piled up during the stop are not to be run.
bool ContinuedAfterStop();

// Whether this pass is paused, after every request since the last: each press toggles once;
// a continue, the focus gone elsewhere (windowed only) or the window hidden pause it.
bool UpdatePause(Pause& pause, bool fullscreen);
