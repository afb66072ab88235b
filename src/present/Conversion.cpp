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

// The server's pixel for each game pixel: for a 32-bit image learnt from the library, for a
// 16-bit one computed from the masks. The vector path is used only once it gives all 65,536.
std::uint32_t converted[1 << 16];
std::uint16_t computed[1 << 16];
bool vectorised = false;
// One row of the frame, converted, before it is widened for a scaled screen.
std::uint32_t scaledRow[4096];
std::uint16_t scaledRow16[4096];
// Which X image the game writes on this screen: 32 or 16 bits a pixel.
int imageBits = 0;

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

// The X image's bits a pixel where the game can write what the library converts: 32 or
// 16 (true colour); 0 where the library keeps it (a colour map, 24-bit pixels).
int ConvertedImageBits() {
  library::ScreenImage image = library::DescribeScreenImage();
  if (bitmap_color_depth(screen) != 16 || image.screenIsImage || !image.ownCopy || !image.whole)
    return 0;
  if (image.imageBits == 32 && image.visualDepth == 32 && (1 << 16) <= SCREEN_W * SCREEN_H)
    return 32;
  const Visual* visual = library::WindowVisual();
  if (image.imageBits == 16 && image.visualDepth == 16 && visual && visual->c_class == TrueColor)
    return 16;
  return 0;
}

void LearnConversion() {
  library::LearnLibraryConversion(converted);
#ifdef SUBWAVE_VECTOR_CONVERSION
  vectorised = LearnVectorTables();
#endif
}

// One of the game's colour fields, of `bits` bits, rounded to the server's
// field under mask; false where the mask is not one run of bits.
bool Field(unsigned long mask, int value, int bits, std::uint32_t* out) {
  if (mask == 0) return false;
  int shift = 0, width = 0;
  while (!(mask >> shift & 1)) ++shift;
  while (shift + width < 32 && (mask >> (shift + width) & 1)) ++width;
  if ((mask >> shift) != (1ul << width) - 1) return false;
  long to = (1l << width) - 1, from = (1l << bits) - 1;
  *out = static_cast<std::uint32_t>((2 * value * to + from) / (2 * from)) << shift;
  return true;
}

// The visual's own pixel for every 16-bit pixel of the game, each field
// rounded to the nearest level the server has.
bool ComputeConversion() {
  const Visual* v = library::WindowVisual();
  for (int p = 0; p < (1 << 16); ++p) {
    std::uint32_t r, g, b;
    if (!Field(v->red_mask, p >> 11, 5, &r) || !Field(v->green_mask, p >> 5 & 63, 6, &g) ||
        !Field(v->blue_mask, p & 31, 5, &b) || ((r | g | b) >> 16) != 0)
      return false;
    computed[p] = static_cast<std::uint16_t>(r | g | b);
  }
  return true;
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

void ConvertRow(const std::uint16_t* src, std::uint16_t* dst, int n) {
  for (int x = 0; x < n; ++x) dst[x] = computed[src[x]];
}

// An area of the frame into the X image, each pixel a scale x scale block.
template <typename Pixel>
void Convert(BITMAP* buffer, const present::Area& area, Pixel* row) {
  unsigned char* const* image = library::ImageRows();
  int k = placement.scale, w = area.w * k, left = placement.x + area.x * k;
  for (int y = area.y; y < area.y + area.h; ++y) {
    const auto* src = reinterpret_cast<const std::uint16_t*>(buffer->line[y]) + area.x;
    int top = placement.y + y * k;
    auto* dst = reinterpret_cast<Pixel*>(image[top]) + left;
    if (k == 1) {
      ConvertRow(src, dst, area.w);
      continue;
    }
    ConvertRow(src, row, area.w);
    for (int x = 0, at = 0; x < area.w; ++x)
      for (int j = 0; j < k; ++j) dst[at++] = row[x];
    for (int j = 1; j < k; ++j)
      std::memcpy(reinterpret_cast<Pixel*>(image[top + j]) + left, dst, w * sizeof(Pixel));
  }
}

}  // namespace

const std::uint32_t* present::LibraryColours() { return imageBits == 32 ? converted : nullptr; }

void present::ConvertToLibraryPixels(const std::uint16_t* src, std::uint32_t* dst, int n) {
  ConvertRow(src, dst, n);
}

bool present::ScreenTakesGamePixels() {
  library::ScreenImage image = library::DescribeScreenImage();
  const Visual* visual = library::WindowVisual();
  return bitmap_color_depth(screen) == 16 && image.screenIsImage && library::WindowDepth() == 16 &&
         visual && visual->red_mask == 0xf800 && visual->green_mask == 0x07e0 &&
         visual->blue_mask == 0x001f && image.whole;
}

bool present::PrepareConversion() {
  imageBits = 0;
  int bits = ConvertedImageBits();
  if (bits == 0 || frameW > static_cast<int>(sizeof scaledRow / sizeof scaledRow[0])) return false;
  if (bits == 32)
    LearnConversion();
  else if (!ComputeConversion())
    return false;
  imageBits = bits;
  return true;
}

void present::PresentConverted(BITMAP* buffer) {
  Area areas[maxAreas];
  int count = ChangedAreas(buffer, areas);
  if (count == 0) return;
  library::XLock held;
  // The server must have read the last frame out of the shared image, as vsync() made sure.
  library::AwaitImageRead();
  int k = placement.scale;
  for (int i = 0; i < count; ++i) {
    const Area& a = areas[i];
    if (imageBits == 32)
      Convert(buffer, a, scaledRow);
    else
      Convert(buffer, a, scaledRow16);
    library::RedrawWindow(placement.x + a.x * k, placement.y + a.y * k, a.w * k, a.h * k);
  }
  library::NoteImagePut();
  XFlush(library::XDisplay());
}

#endif
