// The monitors of the X screen, and the one that a full screen goes on.
#pragma once

// Xlib's display, named here without Xlib's macros.
typedef struct _XDisplay Display;

// A rectangle of the root window: a monitor, or where a window is.
struct Area {
  int x, y, w, h;
};
constexpr int maxMonitors = 16;

// The monitors as the server has them now: RandR 1.5's list, or Xinerama's
// where it names more, else the whole screen as one. Their count, at most max.
int ReadMonitors(Display* display, Area* monitors, int max);

// Which monitor a full screen for a window at `window` goes on: the one with
// most of the window on it, else the first. A monitor with no area, or one
// smaller than w x h, is passed over; -1 where every one is.
int PickMonitor(const Area* monitors, int count, const Area& window, int w, int h);
