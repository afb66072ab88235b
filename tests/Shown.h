// What the X server shows, read back with XGetImage once every request of the
// game has been done: the game's window, or the whole screen.
#pragma once

#include <cstdint>
#include <vector>

struct BITMAP;

struct Shown {
  int w = 0;
  int h = 0;
  // The server's own pixel values, row by row.
  std::vector<std::uint32_t> pixels;
  std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * w + x]; }
  // The game's 16-bit pixel that the server's pixel shows: on a 24-bit server
  // the library widens each colour by at most 3 levels more than a shift, so
  // makecol16 takes it back exactly.
  int Game16(int x, int y) const;
  // A digest of the whole picture, to compare frames.
  std::uint64_t Digest() const;
};

// How many screen pixels differ from the frame drawn at its placement, each of
// its pixels a scale x scale block; and how many outside it are not black.
int DifferingFromFrame(const Shown& shown, const BITMAP* frame, int x, int y, int scale);
int LitOutsideFrame(const Shown& shown, int x, int y, int w, int h);

// The top-left w x h pixels of the game's window.
Shown ShownInWindow(int w, int h);
// The whole screen.
Shown ShownOnScreen();
