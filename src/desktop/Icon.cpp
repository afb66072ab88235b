// The game's icon drawn from the ship's picture, for the menu entry's files
// and for the window alike.
#include "Icon.h"

#include <allegro.h>

#include <algorithm>
#include <cmath>

// Scaled up by whole pixels to keep the art sharp; scaled down by a box filter weighted by
// opacity, so the small icons keep the ship's outline instead of dropping rows.
std::vector<std::uint8_t> DrawShipIcon(BITMAP* ship, int size) {
  int depth = bitmap_color_depth(ship);
  std::vector<std::uint8_t> rgba(static_cast<size_t>(size) * size * 4, 0);
  int whole = size / std::max(ship->w, ship->h);
  double scale = whole >= 1 ? whole : static_cast<double>(size) / std::max(ship->w, ship->h);
  int w = std::max(1, static_cast<int>(std::lround(ship->w * scale)));
  int h = std::max(1, static_cast<int>(std::lround(ship->h * scale)));
  int left = (size - w) / 2, top = (size - h) / 2;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // The part of the ship under this pixel, in the ship's pixels.
      double x0 = static_cast<double>(x) * ship->w / w,
             x1 = static_cast<double>(x + 1) * ship->w / w;
      double y0 = static_cast<double>(y) * ship->h / h,
             y1 = static_cast<double>(y + 1) * ship->h / h;
      double sum[4] = {0, 0, 0, 0};
      for (int sy = static_cast<int>(y0); sy < y1; ++sy)
        for (int sx = static_cast<int>(x0); sx < x1; ++sx) {
          double cover = (std::min(x1, sx + 1.0) - std::max(x0, static_cast<double>(sx))) *
                         (std::min(y1, sy + 1.0) - std::max(y0, static_cast<double>(sy)));
          int c = getpixel(ship, sx, sy);
          int r = getr_depth(depth, c), g = getg_depth(depth, c), b = getb_depth(depth, c);
          // Magenta is the game's see-through colour.
          if (r == 255 && g == 0 && b == 255) continue;
          sum[0] += cover * r;
          sum[1] += cover * g;
          sum[2] += cover * b;
          sum[3] += cover;
        }
      if (sum[3] <= 0) continue;
      double area = (x1 - x0) * (y1 - y0);
      std::uint8_t* p = &rgba[(static_cast<size_t>(top + y) * size + left + x) * 4];
      for (int i = 0; i < 3; ++i) p[i] = static_cast<std::uint8_t>(std::lround(sum[i] / sum[3]));
      p[3] = static_cast<std::uint8_t>(std::lround(255 * sum[3] / area));
    }
  return rgba;
}
