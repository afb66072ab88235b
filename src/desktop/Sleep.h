// The game asleep while nobody plays: the window's own state (minimised, on
// another desktop, covered whole) and the wait of a pass that has nothing to do.
#pragma once

// Once the library has started: what wakes a dozing pass, and the game's own
// connection to the X display that hears of its window's state.
void StartWindowWatch();
// After every screen mode: the windows the watch listens to.
void WatchWindows();
// Ends a Doze; safe in a signal handler and on any thread.
void WakeMainLoop();

// The window as the desktop shows it, read afresh from the notices that came
// since the last call; no wait.
struct WindowState {
  // Minimised (WM_STATE Iconic, _NET_WM_STATE_HIDDEN), unmapped, or on a desktop
  // other than the one shown.
  bool hidden;
  // Covered whole by other windows.
  bool covered;
};
WindowState ReadWindowState();
// Whether a window manager runs: _NET_SUPPORTING_WM_CHECK on the root names a
// window that exists. Asks the server.
bool WindowManagerRuns();
// Whether the window went from shown to hidden since the last call: the
// pause's request.
bool WindowHiddenSinceAsked();

// Sleeps until a key, a quit request, a notice about the window or a signal, or `seconds`;
// once `idle` is past the tune's last notes, the library's threads stand meanwhile.
void Doze(double seconds, double idle);
// The same wait while the game plays on unseen: its ticks are all counted at
// its end, and where the tune is heard the library's threads go on to play it.
void DozeUnseen(double seconds);
