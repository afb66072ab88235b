// The game's icon, drawn from the ship's picture: the same pictures for the
// menu entry's files and for the window the desktop shows.
#pragma once

#include <cstdint>
#include <vector>

struct BITMAP;

// The ship drawn into a size x size RGBA square (4 bytes a pixel, row by row),
// centred, on a transparent ground.
std::vector<std::uint8_t> DrawShipIcon(BITMAP* ship, int size);
