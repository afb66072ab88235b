// The main loop's pass: the ticks that are due, then one frame presented; the
// pause decides first whether ticks run at all. Above the rules, the frame and
// presenting, and called only by main and the tests.
#pragma once

#include "Game.h"
#include "Pause.h"

// The first steps of a tick: F5, and the quit keys and requests. A paused
// pass reads them too.
void ReadWindowAndQuitKeys(Game& game);
// One whole tick: the window and quit keys, then the rules on the controls
// held now.
void PlayTick(Game& game);
// One frame: compose it, with its caption, and copy it to the screen.
void DrawFrame(Game& game, const char* caption = nullptr);
// The ticks that are due (at most maxTicksPerPass), then one frame; where
// nobody can see the window (not `seen`), the ticks alone.
void RunPass(Game& game, bool seen = true);
// One pass of the main loop. The pause key, a continue after a stop, a loss
// of the keyboard focus or the window hidden pause or go on first. Playing,
// it is RunPass, with no frame where the window is hidden or covered whole,
// which pause.unseen then says.
// Paused, the timer's counts are dropped, the music stands, F5 and the quit
// keys still act, and the frame shows the game as it stood with "Paused" over
// it: drawn once, then pause.idle says there is nothing to do until something
// happens.
void PlayPass(Game& game, Pause& pause);
