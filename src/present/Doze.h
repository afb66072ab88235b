// The library's timer and background threads put to sleep while the game
// dozes (paused, or nobody sees it), where the game runs those threads itself.
#pragma once

// Before install_timer: runs the library's timer thread, where the game can.
void TakeOverTimerThread();
// While dozing, the timer thread stands and the background thread runs the X
// input handler only when the X server has sent something, instead of every
// 10 ms. The ticks and retraces of the dozed time are counted at its end where
// `keepTime` (the game plays on unseen), and dropped otherwise (paused).
void DozeLibraryThreads(bool dozing, bool keepTime);
