// The game state's start and end: what start-up makes and loads, and what
// shutdown releases.
#pragma once

#include <string>

#include "Game.h"

// Everything from the quit flag to the music; returns what failed, or "".
std::string StartUp(Game& game);
// Releases what start-up loaded.
void ShutDown(Game& game);
