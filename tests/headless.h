// The game library without a display, for tests that draw: 16-bit memory
// bitmaps, and a pixel-by-pixel comparison of two of them.
#pragma once

#include <allegro.h>
#include <gtest/gtest.h>

#include <memory>

// Linking headless.cpp into a test program starts the library once, before
// its first test runs.

struct BitmapDeleter {
  void operator()(BITMAP* bmp) const { destroy_bitmap(bmp); }
};
using Bitmap = std::unique_ptr<BITMAP, BitmapDeleter>;

// A memory bitmap of the current (16-bit) depth, filled with one colour.
Bitmap MakeBitmap(int w, int h, int colour);

// Every pixel equal; otherwise the number that differ and the first of them.
::testing::AssertionResult SameBitmaps(BITMAP* actual, BITMAP* expected);
