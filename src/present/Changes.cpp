// The parts of a frame that differ from the last one presented: the game's own
// ways convert, send and show only those, the rest being on the server already.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "Parts.h"

// Most of a frame is the last one's while the camera stands still; the
// conversion and the server's copy and scaling of the rest are work nobody
// sees (bench/RESULTS.md, "Only what changed").
namespace {

constexpr int maxW = 480;
constexpr int maxH = 360;
// The last frame presented, as the server has it where `known`.
std::uint16_t shownFrame[maxW * maxH];
bool tracking = false;
bool known = false;
// About what one more request costs beside sending pixels, in pixels: an area
// takes in unchanged ones rather than make another request for fewer.
constexpr long requestPixels = 1024;

// The first differing pixel of two rows that differ.
int FirstDifference(const std::uint16_t* a, const std::uint16_t* b, int n) {
  int x = 0;
  for (; x + 4 <= n; x += 4) {
    std::uint64_t u, v;
    std::memcpy(&u, a + x, 8);
    std::memcpy(&v, b + x, 8);
    if (u != v) break;
  }
  while (a[x] == b[x]) ++x;
  return x;
}

// One past the last differing pixel of two rows that differ.
int EndOfDifference(const std::uint16_t* a, const std::uint16_t* b, int n) {
  int x = n;
  for (; x >= 4; x -= 4) {
    std::uint64_t u, v;
    std::memcpy(&u, a + x - 4, 8);
    std::memcpy(&v, b + x - 4, 8);
    if (u != v) break;
  }
  while (a[x - 1] == b[x - 1]) --x;
  return x;
}

}  // namespace

bool present::PrepareChanges(bool wanted) {
  known = false;
  tracking = wanted && frameW <= maxW && frameH <= maxH;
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
    return 1;
  }
  int count = 0;
  for (int y = 0; y < frameH; ++y) {
    const auto* now = reinterpret_cast<const std::uint16_t*>(buffer->line[y]);
    std::uint16_t* shown = shownFrame + y * w;
    if (std::memcmp(now, shown, w * 2) == 0) continue;
    int x0 = FirstDifference(now, shown, w), x1 = EndOfDifference(now, shown, w);
    std::memcpy(shown + x0, now + x0, (x1 - x0) * 2);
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
  return count;
}
