// The game's own masked copy of a ship from its sheet into the frame, eight
// pixels at a time, as masked_blit draws it.
#include <cstdint>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "Parts.h"

// The library's masked blit tests and copies one pixel at a time
// (bench/RESULTS.md, "The ships' masked copy").
namespace {

bool ownMaskedCopy = true;

// One row of w pixels, the mask colour's left as they were.
void MaskedRow(const std::uint16_t* src, std::uint16_t* dst, int w, std::uint16_t mask) {
  int x = 0;
#ifdef __SSE2__
  const __m128i m = _mm_set1_epi16(static_cast<short>(mask));
  for (; x + 8 <= w; x += 8) {
    __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x));
    __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + x));
    __m128i skip = _mm_cmpeq_epi16(s, m);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x),
                     _mm_or_si128(_mm_and_si128(skip, d), _mm_andnot_si128(skip, s)));
  }
#endif
  for (; x < w; ++x)
    if (src[x] != mask) dst[x] = src[x];
}

}  // namespace

void present::LeaveSpritesToLibrary(bool library) { ownMaskedCopy = !library; }

void CopyMasked(BITMAP* dest, BITMAP* src, int s_x, int s_y, int d_x, int d_y, int w, int h) {
  if (!ownMaskedCopy || src == dest || bitmap_color_depth(src) != 16 ||
      bitmap_color_depth(dest) != 16 || !is_memory_bitmap(src) || !is_memory_bitmap(dest)) {
    masked_blit(src, dest, s_x, s_y, d_x, d_y, w, h);
    return;
  }
  // The library's clipping, step for step: to the source, then to the
  // destination's clipping rectangle.
  if (s_x >= src->w || s_y >= src->h || d_x >= dest->cr || d_y >= dest->cb) return;
  if (s_x < 0) {
    w += s_x;
    d_x -= s_x;
    s_x = 0;
  }
  if (s_y < 0) {
    h += s_y;
    d_y -= s_y;
    s_y = 0;
  }
  if (s_x + w > src->w) w = src->w - s_x;
  if (s_y + h > src->h) h = src->h - s_y;
  if (d_x < dest->cl) {
    d_x -= dest->cl;
    w += d_x;
    s_x -= d_x;
    d_x = dest->cl;
  }
  if (d_y < dest->ct) {
    d_y -= dest->ct;
    h += d_y;
    s_y -= d_y;
    d_y = dest->ct;
  }
  if (d_x + w > dest->cr) w = dest->cr - d_x;
  if (d_y + h > dest->cb) h = dest->cb - d_y;
  if (w <= 0 || h <= 0) return;
  auto mask = static_cast<std::uint16_t>(bitmap_mask_color(src));
  for (int y = 0; y < h; ++y)
    MaskedRow(reinterpret_cast<const std::uint16_t*>(src->line[s_y + y]) + s_x,
              reinterpret_cast<std::uint16_t*>(dest->line[d_y + y]) + d_x, w, mask);
}
