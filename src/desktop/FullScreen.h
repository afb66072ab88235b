// The full screen on one monitor, asked of the window manager where it offers
// it, and the keyboard kept across a switch of the screen mode.
#pragma once

#include "Monitors.h"

// Where the next full screen goes, read afresh at every switch.
struct FullscreenPlan {
  Area monitor;
  int index;          // in the server's list of monitors
  int count;          // how many monitors there are
  bool managed;       // the window manager makes windows full screen
  bool toldMonitor;   // and can be told which monitor (_NET_WM_FULLSCREEN_MONITORS)
};
// The monitor that holds most of the game's window and can take a w x h
// picture, and what the window manager offers. False where none can.
bool PlanFullscreen(int w, int h, FullscreenPlan* plan);

// The library's own full-screen mode, on that monitor alone: set_gfx_mode of
// the monitor's size, its window then moved onto the monitor. Whether set.
bool SetLibraryFullscreen(const Area& monitor);
// After the managed window of the monitor's size was mapped asking for the
// full screen: sees that the window manager put it full screen on that
// monitor, within a bounded wait. False where it did not.
bool AwaitManagedFullscreen(const FullscreenPlan& plan);

// Where the game's window stands on the desktop, its window manager's frame
// included, to put it back there when the full screen ends.
struct WindowPlace {
  bool known;
  int x, y;
};
WindowPlace WhereWindowIs();
// The window just mapped again moved to where it stood, where a window
// manager placed it elsewhere.
void PutWindowBack(const WindowPlace& place);

// After the window's mode is set again: a window manager that kept the full
// screen it had for the window (icewm) is asked to end it, within a bounded
// wait.
void EndManagedFullscreen();

// Whether the game's window has the keyboard now: the focus, the full
// screen's grab, or the pointer on it while the focus follows the pointer.
bool HasKeyboard();
// Gives the keyboard to the game's window just set: through the window
// manager where one runs, else by setting the focus itself.
void GiveKeyboardBack();
