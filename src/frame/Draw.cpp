// The game's drawing onto a frame, each call through the library inside the
// area it names to presenting (Present.h), so that no drawing can go unnamed.
#include "Draw.h"

#include <allegro.h>

#include <cstdlib>

#include "Present.h"

void DrawMasked(BITMAP* dest, BITMAP* sheet, int sheetX, int sheetY, int x, int y, int w, int h) {
  if (!DrawingWithin(dest, x, y, x + w - 1, y + h - 1)) return;
  CopyMasked(dest, sheet, sheetX, sheetY, x, y, w, h);
  DrawingDone(dest);
}

void DrawRect(BITMAP* dest, int x0, int y0, int x1, int y1, int colour) {
  if (!DrawingWithin(dest, x0, y0, x1, y1)) return;
  rect(dest, x0, y0, x1, y1, colour);
  DrawingDone(dest);
}

void DrawFilledRect(BITMAP* dest, int x0, int y0, int x1, int y1, int colour) {
  if (!DrawingWithin(dest, x0, y0, x1, y1)) return;
  rectfill(dest, x0, y0, x1, y1, colour);
  DrawingDone(dest);
}

void DrawCircle(BITMAP* dest, int x, int y, int radius, int colour) {
  int r = std::abs(radius);
  if (!DrawingWithin(dest, x - r, y - r, x + r, y + r)) return;
  circle(dest, x, y, radius, colour);
  DrawingDone(dest);
}

namespace {

// Placed as textout_ex places it, with a pixel to spare each side.
bool TextWithin(BITMAP* dest, FONT* f, int left, int y, int width) {
  return DrawingWithin(dest, left - 1, y - 1, left + width, y + text_height(f));
}

}  // namespace

void DrawText(BITMAP* dest, FONT* f, const char* text, int x, int y, int colour, int width) {
  if (width < 0) width = text_length(f, text);
  if (!TextWithin(dest, f, x, y, width)) return;
  textout_ex(dest, f, text, x, y, colour, -1);
  DrawingDone(dest);
}

void DrawTextCentred(BITMAP* dest, FONT* f, const char* text, int x, int y, int colour, int width) {
  if (width < 0) width = text_length(f, text);
  if (!TextWithin(dest, f, x - width / 2, y, width)) return;
  textout_centre_ex(dest, f, text, x, y, colour, -1);
  DrawingDone(dest);
}
