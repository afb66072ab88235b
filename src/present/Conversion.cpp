// The game's own copy of the frame into the X server's image, converted for
// the server's format and scaled for a full screen, with an SSSE3 path.
#include "Parts.h"

#ifdef SUBWAVE_OWN_PRESENTING

#if defined(__x86_64__) || defined(__i386__)
#include <tmmintrin.h>
#endif

#include <cstdint>
#include <cstring>

// The library converts each frame twice over, through its own copy of the
// screen; this is one pass into the X image (bench/RESULTS.md, "The conversion").
namespace {

using present::frameH;
using present::frameW;
using present::placement;

// What the library's own conversion makes of every 16-bit pixel on this
// screen. The frame's copy looks pixels up here, or computes sixteen at a time
// where the library's values have the shape its C routine gives them: red and
// blue widened to 8 bits by repeating their top bits, green the sum of a part
// for the pixel's low byte and one for its high byte. That is used only once it
// has been seen to give every one of the 65,536 pixels the library's value.
std::uint32_t converted[1 << 16];
bool vectorised = false;
// One row of the frame, converted, before it is widened for a scaled screen.
std::uint32_t scaledRow[4096];

#if defined(__x86_64__) || defined(__i386__)
#define SUBWAVE_VECTOR_CONVERSION 1
#define SUBWAVE_SSSE3 __attribute__((target("ssse3")))
#define SUBWAVE_SSSE3_INLINE SUBWAVE_SSSE3 __attribute__((always_inline)) inline

// Green's part from bits 5-7 and from bits 8-10 of the pixel.
alignas(16) std::uint8_t greenLow[16], greenHigh[16];

// Five bits to eight, the top ones repeated below them, in 16-bit lanes.
SUBWAVE_SSSE3_INLINE __m128i Widen5(__m128i v) {
  return _mm_or_si128(_mm_slli_epi16(v, 3), _mm_srli_epi16(v, 2));
}

// Three bits from each of sixteen pixels, one byte each.
SUBWAVE_SSSE3_INLINE __m128i Field3(__m128i a, __m128i c, int shift) {
  const __m128i low3 = _mm_set1_epi16(7);
  return _mm_packus_epi16(_mm_and_si128(_mm_srli_epi16(a, shift), low3),
                          _mm_and_si128(_mm_srli_epi16(c, shift), low3));
}

// Sixteen pixels a pass; n is a multiple of 16.
SUBWAVE_SSSE3 void ConvertVector(const std::uint16_t* src, std::uint32_t* dst, int n) {
  const __m128i low5 = _mm_set1_epi16(31), zero = _mm_setzero_si128();
  const __m128i gLow = _mm_load_si128(reinterpret_cast<const __m128i*>(greenLow));
  const __m128i gHigh = _mm_load_si128(reinterpret_cast<const __m128i*>(greenHigh));
  for (int x = 0; x < n; x += 16) {
    __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x));
    __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x + 8));
    __m128i b = _mm_packus_epi16(Widen5(_mm_and_si128(a, low5)), Widen5(_mm_and_si128(c, low5)));
    __m128i r = _mm_packus_epi16(Widen5(_mm_srli_epi16(a, 11)), Widen5(_mm_srli_epi16(c, 11)));
    __m128i g = _mm_add_epi8(_mm_shuffle_epi8(gLow, Field3(a, c, 5)),
                             _mm_shuffle_epi8(gHigh, Field3(a, c, 8)));
    __m128i gb0 = _mm_unpacklo_epi8(b, g), gb1 = _mm_unpackhi_epi8(b, g);
    __m128i r0 = _mm_unpacklo_epi8(r, zero), r1 = _mm_unpackhi_epi8(r, zero);
    auto* out = reinterpret_cast<__m128i*>(dst + x);
    _mm_storeu_si128(out, _mm_unpacklo_epi16(gb0, r0));
    _mm_storeu_si128(out + 1, _mm_unpackhi_epi16(gb0, r0));
    _mm_storeu_si128(out + 2, _mm_unpacklo_epi16(gb1, r1));
    _mm_storeu_si128(out + 3, _mm_unpackhi_epi16(gb1, r1));
  }
}

bool LearnVectorTables() {
  if (!__builtin_cpu_supports("ssse3")) return false;
  for (int i = 0; i < 16; ++i) {
    greenLow[i] = static_cast<std::uint8_t>(converted[(i & 7) << 5] >> 8);
    greenHigh[i] = static_cast<std::uint8_t>(converted[(i & 7) << 8] >> 8);
  }
  // A row at a time, through the scaled row's space.
  constexpr int row = 1024;
  static std::uint16_t values[row];
  static_assert(sizeof scaledRow / sizeof scaledRow[0] >= row, "room for one row");
  for (int first = 0; first < (1 << 16); first += row) {
    for (int i = 0; i < row; ++i) values[i] = static_cast<std::uint16_t>(first + i);
    ConvertVector(values, scaledRow, row);
    if (std::memcmp(scaledRow, converted + first, row * sizeof scaledRow[0]) != 0) return false;
  }
  return true;
}
#endif

// Whether this screen is the library's 16-bit copy of a 32-bit X image, which
// the library converts on every copy to the screen; the game then writes the X
// image itself and leaves the copy alone.
bool ConvertedScreen() {
  return gfx_driver &&
         (gfx_driver->id == GFX_XWINDOWS || gfx_driver->id == GFX_XWINDOWS_FULLSCREEN) &&
         bitmap_color_depth(screen) == 16 && _xwin.ximage && _xwin.ximage->bits_per_pixel == 32 &&
         _xwin.fast_visual_depth == 32 && !_xwin.matching_formats && _xwin.screen_to_buffer &&
         _xwin.buffer_line && _xwin.screen_line && _xwin.scroll_x == 0 && _xwin.scroll_y == 0 &&
         _xwin.virtual_width == SCREEN_W && _xwin.virtual_height == SCREEN_H &&
         (1 << 16) <= SCREEN_W * SCREEN_H;
}

// Runs every 16-bit value through the library's own conversion for this
// screen, in the first rows of its copy of the screen, then makes those rows
// black again in both, as setting the mode left them. Nothing reaches the
// window meanwhile: the X lock keeps the library's redraws out.
void LearnConversion() {
  XLOCK();
  int rows = ((1 << 16) + SCREEN_W - 1) / SCREEN_W;
  for (int v = 0; v < (1 << 16); ++v)
    reinterpret_cast<std::uint16_t*>(_xwin.screen_line[v / SCREEN_W])[v % SCREEN_W] =
        static_cast<std::uint16_t>(v);
  _xwin.screen_to_buffer(0, 0, SCREEN_W, rows);
  for (int v = 0; v < (1 << 16); ++v)
    converted[v] = reinterpret_cast<std::uint32_t*>(_xwin.buffer_line[v / SCREEN_W])[v % SCREEN_W];
  for (int y = 0; y < rows; ++y) std::memset(_xwin.screen_line[y], 0, SCREEN_W * 2);
  _xwin.screen_to_buffer(0, 0, SCREEN_W, rows);
  XUNLOCK();
#ifdef SUBWAVE_VECTOR_CONVERSION
  vectorised = LearnVectorTables();
#endif
}

void ConvertRow(const std::uint16_t* src, std::uint32_t* dst, int n) {
  int x = 0;
#ifdef SUBWAVE_VECTOR_CONVERSION
  if (vectorised) {
    x = n & ~15;
    ConvertVector(src, dst, x);
  }
#endif
  for (; x < n; ++x) dst[x] = converted[src[x]];
}

// The request that put the last frame on the screen.
unsigned long lastPut = 0;

}  // namespace

bool present::PrepareConversion() {
  if (!ConvertedScreen() || frameW > static_cast<int>(sizeof scaledRow / sizeof scaledRow[0]))
    return false;
  LearnConversion();
  return true;
}

void present::PresentConverted(BITMAP* buffer) {
  XLOCK();
  // The server must have read the last frame out of the shared image before
  // it is written again. vsync() made sure of it with a round trip every
  // frame; the library's input thread makes one every 10 ms anyway, and after
  // it, as after any reply, Xlib knows which requests the server has done.
  if (LastKnownRequestProcessed(_xwin.display) < lastPut) XSync(_xwin.display, False);
  int k = placement.scale, w = frameW * k;
  for (int y = 0; y < frameH; ++y) {
    const auto* src = reinterpret_cast<const std::uint16_t*>(buffer->line[y]);
    int top = placement.y + y * k;
    auto* dst = reinterpret_cast<std::uint32_t*>(_xwin.buffer_line[top]) + placement.x;
    if (k == 1) {
      ConvertRow(src, dst, frameW);
      continue;
    }
    ConvertRow(src, scaledRow, frameW);
    for (int x = 0, at = 0; x < frameW; ++x)
      for (int j = 0; j < k; ++j) dst[at++] = scaledRow[x];
    for (int j = 1; j < k; ++j)
      std::memcpy(reinterpret_cast<std::uint32_t*>(_xwin.buffer_line[top + j]) + placement.x, dst,
                  w * sizeof(std::uint32_t));
  }
  _xwin_window_redrawer(placement.x, placement.y, w, frameH * k);
  lastPut = NextRequest(_xwin.display) - 1;
  XFlush(_xwin.display);
  XUNLOCK();
}

#endif
