// The library's timer and background threads put to sleep while the game
// dozes (paused, or nobody sees it), where the game runs those threads itself.
#pragma once

// Before install_timer: runs the library's timer thread, where the game can.
void TakeOverTimerThread();
// While dozing, the timer thread stands (no tick or retrace counted, none made up) and the
// background thread runs the X input handler only when the server has sent something.
void DozeLibraryThreads(bool dozing);
