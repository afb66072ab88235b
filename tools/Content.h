// The game's content, drawn and composed by code: one entry point per asset.
#pragma once

#include <allegro.h>

#include <cstdint>
#include <vector>

// The enemies' avatar sheet: a grid of avatar cells, each cell filled as the
// roster uses it. sheet is 24-bit and sheetColumns x sheetRows cells large.
void DrawAvatarSheet(BITMAP* sheet);

// The player's ship, an ice-cream cone flying to the right, in a 24-bit bitmap
// of at least shipWidth x shipHeight.
constexpr int shipWidth = 47;
constexpr int shipHeight = 21;
void DrawShip(BITMAP* ship);

// The background: a starfield that tiles seamlessly at all four edges.
constexpr int spaceWidth = 480;
constexpr int spaceHeight = 360;
void DrawStarfield(BITMAP* space);

// The music: a Standard MIDI File that loops on a bar boundary.
std::vector<uint8_t> ComposeTune();

// The sound effects as 16-bit mono PCM WAV files.
constexpr int soundRate = 22050;
std::vector<uint8_t> MakeShotSound();
std::vector<uint8_t> MakeExplosionSound();
