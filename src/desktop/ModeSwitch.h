// A screen-mode switch that finishes or fails within a bounded time: the
// library's own switch, watched from a thread of the game's.
#pragma once

// Starts the watch: its own connection to the X display and a thread that
// sleeps until a switch is under way. Once, after the library has started;
// where it cannot start, switches are the library's alone.
void StartModeWatch();

// set_gfx_mode(card, w, h, 0, 0), freed by the watch when the library waits
// too long for its window to be mapped; a managed window on the screen is
// first withdrawn until the window manager lets it go (3 s at most). True when the mode is set and its
// window is on the screen; false when the library refused the mode or the
// window never came, and the mode must be counted as not set.
bool SetGfxModeWithin(int card, int w, int h);
