// Reading back what the X server shows, for tests of the picture on screen.
#include "Shown.h"

#include <allegro.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "Library.h"

namespace {

// The server's colours for pixel values, from the game's window, whose visual
// and colour map the full screen shares.
void LearnColours(Display* d, Shown& shown) {
  XWindowAttributes window;
  XGetWindowAttributes(d, library::GameWindow(), &window);
  // In these two visual classes the masks split a pixel value into red, green and blue fields, so
  // mapped stays false. In the others the value is an index into the window's colour map.
  if (window.visual->c_class == TrueColor || window.visual->c_class == DirectColor) {
    shown.masks[0] = window.visual->red_mask;
    shown.masks[1] = window.visual->green_mask;
    shown.masks[2] = window.visual->blue_mask;
    return;
  }
  shown.mapped = true;
  XColor colours[256];
  for (int i = 0; i < 256; ++i) colours[i].pixel = static_cast<unsigned long>(i);
  // The count is capped at the array's 256 entries, and at depth 8 it is exactly 256.
  XQueryColors(d, window.colormap, colours, std::min(256, 1 << window.depth));
  for (int i = 0; i < 256; ++i)
    shown.map[i] = {colours[i].red >> 8, colours[i].green >> 8, colours[i].blue >> 8};
}

// The X lock is held from the sync to the last copied row. If no image comes back, w and h stay 0
// and pixels stays empty, which DifferingFromFrame counts as differing everywhere.
Shown Read(Drawable drawable, int w, int h) {
  Shown shown;
  library::XLock held;
  Display* d = library::XDisplay();
  XSync(d, False);
  LearnColours(d, shown);
  XImage* image = XGetImage(d, drawable, 0, 0, w, h, AllPlanes, ZPixmap);
  if (image) {
    shown.w = w;
    shown.h = h;
    shown.pixels.resize(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
      std::uint32_t* row = &shown.pixels[static_cast<std::size_t>(y) * w];
      // Rows are stepped by bytes_per_line because the server may pad them: three 16-bit pixels
      // take 6 bytes but can occupy 8.
      const char* line = image->data + static_cast<std::size_t>(y) * image->bytes_per_line;
      // The server's own layout, read directly where it is the machine's.
      if (image->bits_per_pixel == 32 && image->byte_order == LSBFirst)
        std::memcpy(row, line, static_cast<std::size_t>(w) * 4);
      else if (image->bits_per_pixel == 16 && image->byte_order == LSBFirst)
        for (int x = 0; x < w; ++x) row[x] = reinterpret_cast<const std::uint16_t*>(line)[x];
      else
        for (int x = 0; x < w; ++x) row[x] = static_cast<std::uint32_t>(XGetPixel(image, x, y));
    }
    XDestroyImage(image);
  }
  return shown;
}

// A field of a pixel under mask, to 8 bits, rounded.
int Field(std::uint32_t p, unsigned long mask) {
  // The mask needs at least one bit set, since the loop stops at its lowest one. With mask 0xF800,
  // shift is 11 and top 31, so a field of 16 gives (16 * 255 + 15) / 31 = 132.
  int shift = 0;
  while (!(mask >> shift & 1)) ++shift;
  unsigned long top = mask >> shift;
  return static_cast<int>(((p >> shift & top) * 255 + top / 2) / top);
}

}  // namespace

Shown::Colour Shown::ColourAt(int x, int y) const {
  std::uint32_t p = At(x, y);
  if (mapped) return map[p & 255];
  return {Field(p, masks[0]), Field(p, masks[1]), Field(p, masks[2])};
}

int Shown::Game16(int x, int y) const {
  Colour c = ColourAt(x, y);
  return makecol16(c.r, c.g, c.b);
}

int Shown::Off(int x, int y, int game16) const {
  Colour c = ColourAt(x, y);
  return std::max({std::abs(c.r - getr16(game16)), std::abs(c.g - getg16(game16)),
                   std::abs(c.b - getb16(game16))});
}

std::uint64_t Shown::Digest() const {
  // FNV-1a, fed a whole pixel at a step and wrapping modulo 2^64. Pixel order counts, but w and h
  // do not enter the hash.
  std::uint64_t hash = 14695981039346656037ull;
  for (std::uint32_t p : pixels) hash = (hash ^ p) * 1099511628211ull;
  return hash;
}

int DifferingFromFrame(const Shown& shown, const BITMAP* frame, int x, int y, int scale,
                       int tolerance) {
  int differing = 0;
  for (int sy = 0; sy < frame->h * scale; ++sy)
    for (int sx = 0; sx < frame->w * scale; ++sx) {
      // Frame pixels past the right or bottom edge count as differing, which also keeps At within
      // the vector. x and y must not be negative.
      if (x + sx >= shown.w || y + sy >= shown.h) {
        ++differing;
        continue;
      }
      // The division maps each block back to its source pixel: at scale 3, screen columns 3 to 5
      // all read frame column 1.
      int want = getpixel(const_cast<BITMAP*>(frame), sx / scale, sy / scale);
      differing += tolerance == 0 ? shown.Game16(x + sx, y + sy) != want
                                  : shown.Off(x + sx, y + sy, want) > tolerance;
    }
  return differing;
}

int LitOutsideFrame(const Shown& shown, int x, int y, int w, int h) {
  int lit = 0;
  for (int sy = 0; sy < shown.h; ++sy)
    for (int sx = 0; sx < shown.w; ++sx) {
      // The far edges are exclusive: x = 80 and w = 480 skip columns 80 to 559.
      if (sx >= x && sx < x + w && sy >= y && sy < y + h) continue;
      Shown::Colour c = shown.ColourAt(sx, sy);
      lit += c.r != 0 || c.g != 0 || c.b != 0;
    }
  return lit;
}

Shown ShownInWindow(int w, int h) { return Read(library::GameWindow(), w, h); }

Shown ShownOnScreen() {
  int w, h;
  ScreenSize(&w, &h);
  return Read(DefaultRootWindow(library::XDisplay()), w, h);
}

void ScreenSize(int* w, int* h) {
  // The server's size now: Xlib's DisplayWidth keeps the size at connection.
  Window root;
  int x, y;
  // A failed query leaves the size at 0 x 0.
  unsigned gw = 0, gh = 0, border, depth;
  {
    library::XLock held;
    Display* d = library::XDisplay();
    XGetGeometry(d, DefaultRootWindow(d), &root, &x, &y, &gw, &gh, &border, &depth);
  }
  *w = static_cast<int>(gw);
  *h = static_cast<int>(gh);
}

int ServerDepth() {
  Display* d = library::XDisplay();
  return DefaultDepth(d, DefaultScreen(d));
}
