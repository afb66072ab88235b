// The main loop's pass: the pause first, the ticks that are due, then one frame presented;
// above the rules, the frame and presenting, called only by main and the tests.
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
// Playing, RunPass, with no frame where the window is unseen (pause.unseen); paused, the ticks
// are dropped, F5 and quit still act, and "Paused" is drawn once, then pause.idle says so.
void PlayPass(Game& game, Pause& pause);
