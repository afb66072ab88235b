// The pause beside the main loop: P or Pause pauses the game and lets it go
// on; a stop from outside (SIGSTOP or Ctrl+Z, then SIGCONT) and the window
// losing the keyboard focus pause it too. While paused no tick runs.
#pragma once

struct Pause {
  bool on = false;
  // The last pass was paused with its picture already on the screen: there
  // is nothing to do until something happens.
  bool idle = false;
  // The last pass played on with nobody to see the window: the loop may wait
  // for the next ticks, which are counted meanwhile.
  bool unseen = false;
};

// Catches SIGCONT, counts the presses of the keys that act once and watches
// for the keyboard focus leaving the window; called once the library has
// started.
void InstallPauseRequests();

// The process has been continued after a stop and no pass has paused for it
// yet: the ticks that piled up during the stop are not to be run.
bool ContinuedAfterStop();

// Takes in every pause request since the last pass and says whether this
// pass is paused: each press of P, Pause or the pad's Start (or what the
// player bound to the pause) toggles once, however short or long; a
// continue after a stop, the keyboard focus gone to another window (in the
// window only: in full screen the game holds the keyboard) and the window
// minimised or left on another desktop. The tune stands while paused.
bool UpdatePause(Pause& pause, bool fullscreen);
