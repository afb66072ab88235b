// The game's drawing onto a frame: every call records the area it draws,
// clipped to the frame, for presenting to redraw and compare only there.
#pragma once

struct BITMAP;
struct FONT;

// Where a background tile's top-left corner goes.
struct Corner {
  int x;
  int y;
};

// Presenting's (Tiles.cpp), which follows the drawing between them. Begins a frame with the
// tiles as draw_sprite draws them; tiles standing still go back only where the last drew.
void DrawTiles(BITMAP* dest, BITMAP* tile, const Corner* at, int count);
// The frame begun on dest is drawn: nothing more goes over its tiles.
void FrameDrawn(BITMAP* dest);

// Over the tiles, each as the library's call of its kind, left out where none can show.
// A ship's cell of its sheet, as masked_blit draws it.
void DrawMasked(BITMAP* dest, BITMAP* sheet, int sheetX, int sheetY, int x, int y, int w, int h);
// An outline, as rect, and a filled one, as rectfill, corners included.
void DrawRect(BITMAP* dest, int x0, int y0, int x1, int y1, int colour);
void DrawFilledRect(BITMAP* dest, int x0, int y0, int x1, int y1, int colour);
// A ring, as circle.
void DrawCircle(BITMAP* dest, int x, int y, int radius, int colour);
// A text with a transparent background, as textout_ex and textout_centre_ex; width is
// measured unless the caller knows it.
void DrawText(BITMAP* dest, FONT* f, const char* text, int x, int y, int colour, int width = -1);
void DrawTextCentred(BITMAP* dest, FONT* f, const char* text, int x, int y, int colour,
                     int width = -1);
