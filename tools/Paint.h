// Drawing helpers shared by the picture generators: colours, thick strokes,
// exact-integer shapes and the outline that gives every sprite its cartoon edge.
#pragma once

#include <allegro.h>

struct Rgb {
  int r, g, b;
};

// Transparent in the game: blits skip it.
constexpr Rgb maskRgb = {255, 0, 255};

int Pack(Rgb c);
Rgb ReadColour(BITMAP* bmp, int x, int y);
bool Match(Rgb a, Rgb b);
// t in 0..256: 0 gives a, 256 gives b.
Rgb Mix(Rgb a, Rgb b, int t);
Rgb Lighten(Rgb c, int t);
Rgb Darken(Rgb c, int t);

// Integer division rounding half away from zero.
int DivideRounding(int num, int den);

// A stroke of round dots of the given radius.
void ThickLine(BITMAP* bmp, int x0, int y0, int x1, int y1, int radius, Rgb c);
// An elliptic arc; angles in 256ths of a turn, counter-clockwise from the
// right with y pointing up, so 64 is the top and 192 the bottom.
void ThickArc(BITMAP* bmp, int cx, int cy, int rx, int ry, int from, int to, int radius, Rgb c);
// Point on that ellipse at an angle, for placing parts around a shape.
void ArcPoint(int cx, int cy, int rx, int ry, int angle, int* x, int* y);
// The upper (y <= cy) or lower half of a filled ellipse.
void HalfEllipse(BITMAP* bmp, int cx, int cy, int rx, int ry, bool upper, Rgb c);
// The ring between two concentric ellipses, only the rows from y0 to y1.
void EllipseRing(BITMAP* bmp, int cx, int cy, int rx, int ry, int innerRx, int innerRy, int y0, int y1, Rgb c);
void RoundRect(BITMAP* bmp, int x0, int y0, int x1, int y1, int radius, Rgb c);
void Triangle(BITMAP* bmp, int x0, int y0, int x1, int y1, int x2, int y2, Rgb c);
// Paints c over the pixels of colour from inside the rectangle: a way to clip
// stripes, spots and bands to a body of any shape.
void Repaint(BITMAP* bmp, int x0, int y0, int x1, int y1, Rgb from, Rgb c);
// Repaints the pixels of colour from inside a filled circle.
void RepaintCircle(BITMAP* bmp, int cx, int cy, int r, Rgb from, Rgb c);

// Rim light on the upper left and shade on the lower right of the pixels of
// colour body, where the sprite's silhouette is near.
void Emboss(BITMAP* bmp, Rgb body, int light, int shade);
// A dark edge of the given width around everything that is not the mask colour.
void Outline(BITMAP* bmp, Rgb outline, int width);
// Rim light on the upper left and shade on the lower right of the pixels of
// colour body, then a dark outline of the given width around everything that
// is not the mask colour.
void Finish(BITMAP* bmp, Rgb body, Rgb outline, int width, int light, int shade);
