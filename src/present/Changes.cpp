// The parts of a frame that differ from the last one presented: the game's own
// ways convert, send and show only those, the rest being on the server already.
#include <algorithm>
#include <cstdint>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "Parts.h"

// Most of a frame is the last one's while the camera stands still (bench/RESULTS.md,
// "Only what changed").
namespace {

constexpr int maxW = present::maxFrameW;
constexpr int maxH = present::maxFrameH;
// The last frame presented, as the server has it where `known`, and the
// buffer it was presented from.
std::uint16_t shownFrame[maxW * maxH];
const BITMAP* shownFrom = nullptr;
bool tracking = false;
bool known = false;
// About what one more request costs beside sending pixels, in pixels: an area
// takes in unchanged ones rather than make another request for fewer.
constexpr long requestPixels = 1024;

constexpr int block = 32;

bool SameBlock(const std::uint16_t* a, const std::uint16_t* b) {
#ifdef __SSE2__
  const auto* p = reinterpret_cast<const __m128i*>(a);
  const auto* q = reinterpret_cast<const __m128i*>(b);
  __m128i e0 = _mm_cmpeq_epi16(_mm_loadu_si128(p), _mm_loadu_si128(q));
  __m128i e1 = _mm_cmpeq_epi16(_mm_loadu_si128(p + 1), _mm_loadu_si128(q + 1));
  __m128i e2 = _mm_cmpeq_epi16(_mm_loadu_si128(p + 2), _mm_loadu_si128(q + 2));
  __m128i e3 = _mm_cmpeq_epi16(_mm_loadu_si128(p + 3), _mm_loadu_si128(q + 3));
  return _mm_movemask_epi8(_mm_and_si128(_mm_and_si128(e0, e1), _mm_and_si128(e2, e3))) == 0xffff;
#else
  return std::memcmp(a, b, block * 2) == 0;
#endif
}

// Where two rows differ, [*x0, *x1); false where they are the same. The C
// library's memcmp is the quickest proof of a row unchanged, as most are.
bool Difference(const std::uint16_t* a, const std::uint16_t* b, int n, int* x0, int* x1) {
  if (std::memcmp(a, b, n * 2) == 0) return false;
  int first = -1, last = -1, x = 0;
  for (; x + block <= n; x += block) {
    if (SameBlock(a + x, b + x)) continue;
    if (first < 0) first = x;
    last = x + block - 1;
  }
  for (int t = x; t < n; ++t)
    if (a[t] != b[t]) {
      if (first < 0) first = t;
      last = t;
    }
  // The blocks at each end narrowed to the pixels that differ.
  while (a[first] == b[first]) ++first;
  while (a[last] == b[last]) --last;
  *x0 = first;
  *x1 = last + 1;
  return true;
}

// Any drawing on the screen through the library: the server's picture is no longer the
// last frame the game presented.
void ScreenLineWritten(BITMAP*) { known = false; }

bool WatchScreen() {
  return screen && library::WatchLines(screen, library::Watched::screen, ScreenLineWritten);
}

}  // namespace

bool present::PrepareChanges(bool wanted) {
  known = false;
  tracking = wanted && frameW <= maxW && frameH <= maxH && WatchScreen();
  return tracking;
}

void present::ForgetShownFrame() { known = false; }

int present::ChangedAreas(BITMAP* buffer, Area* areas) {
  areas[0] = {0, 0, frameW, frameH};
  if (!tracking) return 1;
  int w = frameW;
  if (!known) {
    for (int y = 0; y < frameH; ++y) std::memcpy(shownFrame + y * w, buffer->line[y], w * 2);
    known = true;
    shownFrom = buffer;
    present::NoteFramePresented(buffer);
    return 1;
  }
  // Only where the frame was drawn on since, where the tiles' drawing says.
  const present::Span* drawn =
      shownFrom == buffer ? present::RowsDrawnSincePresented(buffer) : nullptr;
  int count = 0;
  for (int y = 0; y < frameH; ++y) {
    int from = drawn ? std::max(drawn[y].x0, 0) : 0;
    int to = drawn ? std::min(drawn[y].x1, w) : w;
    if (from >= to) continue;
    const auto* now = reinterpret_cast<const std::uint16_t*>(buffer->line[y]);
    std::uint16_t* shown = shownFrame + y * w;
    int x0, x1;
    if (!Difference(now + from, shown + from, to - from, &x0, &x1)) continue;
    x0 += from;
    x1 += from;
    std::memcpy(shown + x0, now + x0, (x1 - x0) * 2);
    // Whole runs of sixteen, which the conversion takes at a time; the
    // unchanged pixels that come with them are the server's already.
    x0 &= ~15;
    x1 = std::min((x1 + 15) & ~15, w);
    if (count > 0) {
      // This row joins the area above where the unchanged pixels that come
      // with it cost less than a request of its own, or no area is left.
      Area& last = areas[count - 1];
      int ux0 = std::min(last.x, x0), ux1 = std::max(last.x + last.w, x1);
      long joined = static_cast<long>(ux1 - ux0) * (y + 1 - last.y);
      long apart = static_cast<long>(last.w) * last.h + (x1 - x0);
      if (joined - apart <= requestPixels || count == maxAreas) {
        last = {ux0, last.y, ux1 - ux0, y + 1 - last.y};
        continue;
      }
    }
    areas[count++] = {x0, y, x1 - x0, 1};
  }
  shownFrom = buffer;
  present::NoteFramePresented(buffer);
  return count;
}
