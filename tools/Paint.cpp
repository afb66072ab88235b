// Drawing helpers shared by the picture generators.
#include "Paint.h"

#include <vector>

// Draws flat-coloured shapes into 24-bit bitmaps with integer and Allegro fixed-point arithmetic.
// Repaint and RepaintCircle then decorate a shape by changing just the pixels that still have its
// exact colour. Emboss and Outline come last and find the silhouette by comparing pixels with the
// mask colour, so the background must be filled with that colour first.
int Pack(Rgb c) { return makecol24(c.r, c.g, c.b); }

// getpixel gives -1 outside the bitmap, which would unpack as white, so the repaint functions
// check bounds before calling this.
Rgb ReadColour(BITMAP* bmp, int x, int y) {
  int p = getpixel(bmp, x, y);
  return {getr24(p), getg24(p), getb24(p)};
}

bool Match(Rgb a, Rgb b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

Rgb Mix(Rgb a, Rgb b, int t) {
  // The difference may be negative: darkening 230 by 60 gives -13800 / 256, rounded to -54, hence
  // 176.
  return {a.r + DivideRounding((b.r - a.r) * t, 256), a.g + DivideRounding((b.g - a.g) * t, 256),
          a.b + DivideRounding((b.b - a.b) * t, 256)};
}

Rgb Lighten(Rgb c, int t) { return Mix(c, {255, 255, 255}, t); }
Rgb Darken(Rgb c, int t) { return Mix(c, {0, 0, 0}, t); }

int DivideRounding(int num, int den) {
  if (den < 0) num = -num, den = -den;
  // C++ division truncates towards zero, so negative values are rounded as positives and negated:
  // -5 / 2 becomes -(6 / 2) = -3.
  return num >= 0 ? (num + den / 2) / den : -((-num + den / 2) / den);
}

void ThickLine(BITMAP* bmp, int x0, int y0, int x1, int y1, int radius, Rgb c) {
  int dx = x1 - x0, dy = y1 - y0;
  // One step per pixel of the longer axis leaves no gaps in the stroke.
  int steps = dx < 0 ? -dx : dx;
  if ((dy < 0 ? -dy : dy) > steps) steps = dy < 0 ? -dy : dy;
  // A line of zero length still draws its dot instead of dividing by zero.
  if (steps == 0) steps = 1;
  for (int i = 0; i <= steps; i++) {
    int x = x0 + DivideRounding(dx * i, steps), y = y0 + DivideRounding(dy * i, steps);
    if (radius <= 0)
      putpixel(bmp, x, y, Pack(c));
    else
      circlefill(bmp, x, y, radius, Pack(c));
  }
}

void ArcPoint(int cx, int cy, int rx, int ry, int angle, int* x, int* y) {
  // Allegro's fixed-point angles also count 256 to a turn, so no conversion is needed; y is
  // subtracted because rows grow downwards.
  fixed a = itofix(angle);
  *x = cx + fixtoi(fixmul(itofix(rx), fixcos(a)));
  *y = cy - fixtoi(fixmul(itofix(ry), fixsin(a)));
}

void ThickArc(BITMAP* bmp, int cx, int cy, int rx, int ry, int from, int to, int radius, Rgb c) {
  // Sixteen dots per 256th of a turn keeps the stroke solid at these sizes.
  int steps = (to - from) * 4;
  // When to is not above from, this avoids dividing by zero and leaves just the two end dots.
  if (steps < 1) steps = 1;
  for (int i = 0; i <= steps; i++) {
    // The product needs 64 bits: a full turn reaches 256 * 1024 * 65536.
    fixed a = itofix(from) + static_cast<fixed>(static_cast<long long>(to - from) * i * 65536 / steps);
    int x = cx + fixtoi(fixmul(itofix(rx), fixcos(a)));
    int y = cy - fixtoi(fixmul(itofix(ry), fixsin(a)));
    if (radius <= 0)
      putpixel(bmp, x, y, Pack(c));
    else
      circlefill(bmp, x, y, radius, Pack(c));
  }
}

namespace {

// Inside the ellipse with radii rx, ry around the origin, in exact integers.
bool InEllipse(long dx, long dy, long rx, long ry) {
  // An empty inner ellipse excludes nothing, so EllipseRing then fills the whole outer one.
  if (rx <= 0 || ry <= 0) return false;
  // The ellipse equation is multiplied out to avoid division, with a little slack at the rim. For
  // radii 3 and 3 the limit is 81 + 4 = 85: (3, 0) gives 81 and is in, (3, 1) gives 90 and is out.
  return dx * dx * ry * ry + dy * dy * rx * rx <= rx * rx * ry * ry + (rx > ry ? rx : ry) * (rx > ry ? rx : ry) / 2;
}

}  // namespace

void HalfEllipse(BITMAP* bmp, int cx, int cy, int rx, int ry, bool upper, Rgb c) {
  int y0 = upper ? cy - ry : cy, y1 = upper ? cy : cy + ry;
  for (int y = y0; y <= y1; y++)
    for (int x = cx - rx; x <= cx + rx; x++)
      if (InEllipse(x - cx, y - cy, rx, ry)) putpixel(bmp, x, y, Pack(c));
}

void EllipseRing(BITMAP* bmp, int cx, int cy, int rx, int ry, int innerRx, int innerRy, int y0, int y1, Rgb c) {
  for (int y = y0; y <= y1; y++)
    for (int x = cx - rx; x <= cx + rx; x++)
      if (InEllipse(x - cx, y - cy, rx, ry) && !InEllipse(x - cx, y - cy, innerRx, innerRy))
        putpixel(bmp, x, y, Pack(c));
}

void RoundRect(BITMAP* bmp, int x0, int y0, int x1, int y1, int radius, Rgb c) {
  rectfill(bmp, x0 + radius, y0, x1 - radius, y1, Pack(c));
  rectfill(bmp, x0, y0 + radius, x1, y1 - radius, Pack(c));
  circlefill(bmp, x0 + radius, y0 + radius, radius, Pack(c));
  circlefill(bmp, x1 - radius, y0 + radius, radius, Pack(c));
  circlefill(bmp, x0 + radius, y1 - radius, radius, Pack(c));
  circlefill(bmp, x1 - radius, y1 - radius, radius, Pack(c));
}

void Triangle(BITMAP* bmp, int x0, int y0, int x1, int y1, int x2, int y2, Rgb c) {
  triangle(bmp, x0, y0, x1, y1, x2, y2, Pack(c));
}

void Repaint(BITMAP* bmp, int x0, int y0, int x1, int y1, Rgb from, Rgb c) {
  for (int y = y0; y <= y1; y++)
    for (int x = x0; x <= x1; x++)
      if (x >= 0 && y >= 0 && x < bmp->w && y < bmp->h && Match(ReadColour(bmp, x, y), from))
        putpixel(bmp, x, y, Pack(c));
}

void RepaintCircle(BITMAP* bmp, int cx, int cy, int r, Rgb from, Rgb c) {
  // The limit r * r + r amounts to a radius of r + 0.5: for r = 2 it is 6, which admits (2, 1) but
  // not (2, 2).
  for (int y = cy - r; y <= cy + r; y++)
    for (int x = cx - r; x <= cx + r; x++)
      if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r + r && x >= 0 && y >= 0 && x < bmp->w &&
          y < bmp->h && Match(ReadColour(bmp, x, y), from))
        putpixel(bmp, x, y, Pack(c));
}

namespace {

std::vector<char> FindSolid(BITMAP* bmp) {
  std::vector<char> solid(bmp->w * bmp->h);
  for (int y = 0; y < bmp->h; y++)
    for (int x = 0; x < bmp->w; x++) solid[y * bmp->w + x] = !Match(ReadColour(bmp, x, y), maskRgb);
  return solid;
}

}  // namespace

void Emboss(BITMAP* bmp, Rgb body, int light, int shade) {
  int w = bmp->w, h = bmp->h;
  std::vector<char> solid = FindSolid(bmp);
  auto inside = [&](int x, int y) { return x >= 0 && y >= 0 && x < w && y < h && solid[y * w + x]; };
  Rgb lit = Lighten(body, 90), dim = Darken(body, 60);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      if (!solid[y * w + x] || !Match(ReadColour(bmp, x, y), body)) continue;
      bool nearTopLeft = false, nearBottomRight = false;
      for (int k = 1; k <= light; k++) nearTopLeft |= !inside(x - k, y - k);
      for (int k = 1; k <= shade; k++) nearBottomRight |= !inside(x + k, y + k);
      // Shade wins where a thin part is close to both edges.
      if (nearBottomRight)
        putpixel(bmp, x, y, Pack(dim));
      else if (nearTopLeft)
        putpixel(bmp, x, y, Pack(lit));
    }
}

void Outline(BITMAP* bmp, Rgb outline, int width) {
  int w = bmp->w, h = bmp->h;
  // The snapshot keeps fresh outline pixels from counting as sprite, which would let the edge
  // spread across the picture.
  std::vector<char> solid = FindSolid(bmp);
  auto inside = [&](int x, int y) { return x >= 0 && y >= 0 && x < w && y < h && solid[y * w + x]; };
  // A round pen: every mask pixel within the width of the sprite turns dark.
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      if (solid[y * w + x]) continue;
      bool near = false;
      // Width 1 has the limit 2, so diagonal neighbours count too.
      for (int dy = -width; dy <= width && !near; dy++)
        for (int dx = -width; dx <= width && !near; dx++)
          if (dx * dx + dy * dy <= width * width + width && inside(x + dx, y + dy)) near = true;
      if (near) putpixel(bmp, x, y, Pack(outline));
    }
}

void Finish(BITMAP* bmp, Rgb body, Rgb outline, int width, int light, int shade) {
  // Emboss must go first, because outline pixels are solid and would hide the silhouette from it.
  Emboss(bmp, body, light, shade);
  Outline(bmp, outline, width);
}
