// The background: a faint nebula of wrapped smooth noise under three layers
// of stars, every coordinate taken modulo the size so the picture tiles.
#include <allegro.h>

#include <vector>

#include "Content.h"
#include "Paint.h"
#include "Random.h"

namespace {

int Wrap(int v, int n) { return ((v % n) + n) % n; }

// Smooth noise on a lattice whose period divides the picture, in 1/4096ths.
class Noise {
 public:
  Noise(int cellsX, int cellsY, Random& random) : cellsX(cellsX), cellsY(cellsY), lattice(cellsX * cellsY) {
    for (int& v : lattice) v = random.Below(4097);
  }

  int Sample(int x, int y) const {
    x = Wrap(x, spaceWidth), y = Wrap(y, spaceHeight);
    int cw = spaceWidth / cellsX, ch = spaceHeight / cellsY;
    int cx = x / cw, cy = y / ch;
    int fx = Ease((x % cw) * 4096 / cw), fy = Ease((y % ch) * 4096 / ch);
    int a = ReadCorner(cx, cy), b = ReadCorner(cx + 1, cy), c = ReadCorner(cx, cy + 1), d = ReadCorner(cx + 1, cy + 1);
    int top = a + (b - a) * fx / 4096, bottom = c + (d - c) * fx / 4096;
    return top + (bottom - top) * fy / 4096;
  }

 private:
  int ReadCorner(int cx, int cy) const { return lattice[Wrap(cy, cellsY) * cellsX + Wrap(cx, cellsX)]; }
  // 3t^2 - 2t^3, so the lattice never shows as creases.
  static int Ease(int t) { return static_cast<int>((3LL * t * t * 4096 - 2LL * t * t * t) / (4096LL * 4096)); }

  int cellsX, cellsY;
  std::vector<int> lattice;
};

struct Canvas {
  std::vector<Rgb> pixels = std::vector<Rgb>(spaceWidth * spaceHeight);
  Rgb& Get(int x, int y) { return pixels[Wrap(y, spaceHeight) * spaceWidth + Wrap(x, spaceWidth)]; }
  // Adds light, as overlapping stars and glows do.
  void Add(int x, int y, Rgb c, int t) {
    Rgb& p = Get(x, y);
    p.r += c.r * t / 256;
    p.g += c.g * t / 256;
    p.b += c.b * t / 256;
    if (p.r > 255) p.r = 255;
    if (p.g > 255) p.g = 255;
    if (p.b > 255) p.b = 255;
  }
};

Rgb PickStarColour(Random& random) {
  int pick = random.Below(100);
  if (pick < 55) return {236, 240, 255};
  if (pick < 72) return {170, 200, 255};
  if (pick < 86) return {255, 236, 180};
  if (pick < 94) return {255, 180, 130};
  return {255, 130, 120};
}

// A soft round glow of the given radius, brightest in its middle.
void Glow(Canvas& canvas, int cx, int cy, int radius, Rgb c, int strength) {
  for (int dy = -radius; dy <= radius; dy++)
    for (int dx = -radius; dx <= radius; dx++) {
      int d2 = dx * dx + dy * dy, r2 = radius * radius;
      if (d2 > r2) continue;
      int falloff = (r2 - d2) * 256 / r2;
      canvas.Add(cx + dx, cy + dy, c, strength * falloff * falloff / (256 * 256));
    }
}

}  // namespace

void DrawStarfield(BITMAP* space) {
  Random random(0x5ba5e5eedULL, 7);
  Canvas canvas;

  // Deep blue space with two nebulae, violet and teal, from wrapped noise.
  Noise broad(4, 3, random), medium(8, 6, random), fine(16, 12, random), tint(4, 3, random);
  for (int y = 0; y < spaceHeight; y++)
    for (int x = 0; x < spaceWidth; x++) {
      // Each octave's lattice is shifted, so that no grid lines show through.
      int n = (broad.Sample(x, y) * 4 + medium.Sample(x + 37, y + 23) * 2 + fine.Sample(x + 71, y + 53) +
               fine.Sample(x + 13, y + 101) / 2) * 2 / 15;
      int cloud = n > 1600 ? (n - 1600) * 256 / 2496 : 0;
      cloud = cloud * cloud / 256;
      int hue = tint.Sample(x, y) * 256 / 4096;
      Rgb violet = {92, 40, 120}, tealish = {24, 84, 110};
      Rgb nebula = Mix(violet, tealish, hue);
      Rgb base = {6, 8, 22};
      canvas.Get(x, y) = Mix(base, nebula, cloud * 210 / 256);
    }

  for (int i = 0; i < 900; i++) {
    int x = random.Below(spaceWidth), y = random.Below(spaceHeight);
    canvas.Add(x, y, PickStarColour(random), random.Between(40, 120));
  }
  for (int i = 0; i < 160; i++) {
    int x = random.Below(spaceWidth), y = random.Below(spaceHeight);
    Rgb c = PickStarColour(random);
    canvas.Add(x, y, c, 256);
    int halo = random.Between(30, 70);
    canvas.Add(x - 1, y, c, halo);
    canvas.Add(x + 1, y, c, halo);
    canvas.Add(x, y - 1, c, halo);
    canvas.Add(x, y + 1, c, halo);
  }
  // A few bright stars with a glow and four short rays.
  for (int i = 0; i < 14; i++) {
    int x = random.Below(spaceWidth), y = random.Below(spaceHeight);
    Rgb c = PickStarColour(random);
    Glow(canvas, x, y, random.Between(4, 7), c, 120);
    int ray = random.Between(3, 6);
    for (int k = 1; k <= ray; k++) {
      int t = 200 * (ray + 1 - k) / (ray + 1);
      canvas.Add(x - k, y, c, t);
      canvas.Add(x + k, y, c, t);
      canvas.Add(x, y - k, c, t);
      canvas.Add(x, y + k, c, t);
    }
    canvas.Add(x, y, {255, 255, 255}, 256);
  }
  // Two far galaxies: faint smudges to find on a second look.
  for (int i = 0; i < 2; i++) {
    int x = random.Below(spaceWidth), y = random.Below(spaceHeight);
    for (int dx = -9; dx <= 9; dx++)
      for (int dy = -3; dy <= 3; dy++) {
        int d = dx * dx + dy * dy * 9;
        if (d <= 81) canvas.Add(x + dx, y + dy - dx / 3, {200, 180, 255}, (81 - d) * 40 / 81);
      }
  }

  for (int y = 0; y < spaceHeight; y++)
    for (int x = 0; x < spaceWidth; x++) {
      Rgb c = canvas.Get(x, y);
      // Nothing may come near the mask colour, or the game would punch a hole.
      if (c.r > 200 && c.b > 200 && c.g < 60) c.g = 60;
      putpixel(space, x, y, Pack(c));
    }
}
