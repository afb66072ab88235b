// The game's own drawing of the background tiles, by blit where the picture
// has no see-through pixel.
#include "Parts.h"

// draw_sprite tests every pixel for the mask colour, and the clear after each
// frame is work nobody sees (bench/RESULTS.md, "The background tiles").
namespace {

// The background picture known to have no see-through pixel, if any.
const BITMAP* opaqueBackground = nullptr;

}  // namespace

bool present::PrepareTiles(BITMAP* background) {
  opaqueBackground = nullptr;
  if (!background) return false;
  // draw_sprite skips the mask colour; without any, blit draws the same tiles.
  int mask = bitmap_mask_color(background);
  for (int y = 0; y < background->h; ++y)
    for (int x = 0; x < background->w; ++x)
      if (getpixel(background, x, y) == mask) return false;
  opaqueBackground = background;
  return true;
}

void DrawTile(BITMAP* dest, BITMAP* tile, int x, int y) {
  if (tile == opaqueBackground)
    blit(tile, dest, 0, 0, x, y, tile->w, tile->h);
  else
    draw_sprite(dest, tile, x, y);
}

bool present::BackgroundCoversFrame() { return opaqueBackground != nullptr; }
