// What the X server shows, read back with XGetImage once every request of the
// game has been done: the game's window, or the whole screen.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

struct BITMAP;

struct Shown {
  int w = 0;
  int h = 0;
  // The server's own pixel values, row by row.
  std::vector<std::uint32_t> pixels;
  std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * w + x]; }
  // The colour the server shows for a pixel value, 8 bits a field, from the
  // visual's masks or, on a server of 8 bits, its colour map.
  struct Colour {
    int r, g, b;
  };
  Colour ColourAt(int x, int y) const;
  // The game's 16-bit pixel that the server's pixel shows, where the server
  // has at least the game's levels of each colour (16 bits and more): the
  // library widens each field by at most 3 levels more than a shift, so
  // makecol16 takes it back exactly.
  int Game16(int x, int y) const;
  // How far the server's colour is from the game's 16-bit pixel: the largest
  // difference of a field, in 8-bit levels.
  int Off(int x, int y, int game16) const;
  // A digest of the whole picture, to compare frames.
  std::uint64_t Digest() const;

  // How pixel values decode: masks, or a colour map of 256.
  unsigned long masks[3] = {0, 0, 0};
  bool mapped = false;
  std::array<Colour, 256> map{};
};

// How many screen pixels differ from the frame drawn at its placement, each of
// its pixels a scale x scale block: exactly, by Game16, or where a field is off
// by more than `tolerance` levels; and how many outside it are not black.
int DifferingFromFrame(const Shown& shown, const BITMAP* frame, int x, int y, int scale,
                       int tolerance = 0);
int LitOutsideFrame(const Shown& shown, int x, int y, int w, int h);

// The top-left w x h pixels of the game's window.
Shown ShownInWindow(int w, int h);
// The whole screen, and its size as the server has it now.
Shown ShownOnScreen();
void ScreenSize(int* w, int* h);
// The server's depth: the bits of its default visual.
int ServerDepth();
