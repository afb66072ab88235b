// The library's timer and background threads put to sleep while the game
// dozes (paused, or nobody sees it), where the game runs those threads itself.
#pragma once

// Before install_timer: runs the library's timer thread, where the game can.
void TakeOverTimerThread();
// While dozing, the timer thread stands and the background thread waits for the
// server; the dozed ticks are counted at the end where keepTime, else dropped.
void DozeLibraryThreads(bool dozing, bool keepTime);
// While dozing unseen with the tune heard, the mixer and the timer keep their
// beats, and the window's input is handled only once the server has sent some.
void DozeWindowInput(bool dozing);
// Around the library's sound start, which puts the mixer on the background thread.
void NoteSoundStart(bool starting);
