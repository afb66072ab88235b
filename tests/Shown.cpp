// Reading back what the X server shows, for tests of the picture on screen.
#include "Shown.h"

#include <allegro.h>
#include <xalleg.h>

#include <cstring>

namespace {

Shown Read(Drawable drawable, int w, int h) {
  Shown shown;
  XLOCK();
  XSync(_xwin.display, False);
  XImage* image = XGetImage(_xwin.display, drawable, 0, 0, w, h, AllPlanes, ZPixmap);
  if (image) {
    shown.w = w;
    shown.h = h;
    shown.pixels.resize(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
      std::uint32_t* row = &shown.pixels[static_cast<std::size_t>(y) * w];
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
  XUNLOCK();
  return shown;
}

}  // namespace

int Shown::Game16(int x, int y) const {
  std::uint32_t p = At(x, y);
  if (_xwin.window_depth == 16) return static_cast<int>(p);
  return makecol16(p >> 16 & 255, p >> 8 & 255, p & 255);
}

std::uint64_t Shown::Digest() const {
  std::uint64_t hash = 14695981039346656037ull;
  for (std::uint32_t p : pixels) hash = (hash ^ p) * 1099511628211ull;
  return hash;
}

int DifferingFromFrame(const Shown& shown, const BITMAP* frame, int x, int y, int scale) {
  int differing = 0;
  for (int sy = 0; sy < frame->h * scale; ++sy)
    for (int sx = 0; sx < frame->w * scale; ++sx)
      differing += x + sx >= shown.w || y + sy >= shown.h ||
                   shown.Game16(x + sx, y + sy) !=
                       getpixel(const_cast<BITMAP*>(frame), sx / scale, sy / scale);
  return differing;
}

int LitOutsideFrame(const Shown& shown, int x, int y, int w, int h) {
  int lit = 0;
  for (int sy = 0; sy < shown.h; ++sy)
    for (int sx = 0; sx < shown.w; ++sx)
      lit += (sx < x || sx >= x + w || sy < y || sy >= y + h) && shown.At(sx, sy) != 0;
  return lit;
}

Shown ShownInWindow(int w, int h) { return Read(_xwin.window, w, h); }

Shown ShownOnScreen() {
  return Read(DefaultRootWindow(_xwin.display), DisplayWidth(_xwin.display, _xwin.screen),
              DisplayHeight(_xwin.display, _xwin.screen));
}
