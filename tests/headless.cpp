// The game library without a display, for tests that draw: started once
// through a test environment, and the bitmap helpers of headless.h.
#include "headless.h"

#include <cerrno>
#include <cstdlib>

namespace {

class HeadlessAllegro : public ::testing::Environment {
 public:
  void SetUp() override {
    // No system driver: no window, but memory bitmaps, makecol and the font work.
    ASSERT_EQ(install_allegro(SYSTEM_NONE, &errno, atexit), 0);
    set_color_depth(16);
  }
};

[[maybe_unused]] ::testing::Environment* const headless =
    ::testing::AddGlobalTestEnvironment(new HeadlessAllegro);

}  // namespace

Bitmap MakeBitmap(int w, int h, int colour) {
  Bitmap bmp(create_bitmap(w, h));
  if (bmp) clear_to_color(bmp.get(), colour);
  return bmp;
}

::testing::AssertionResult SameBitmaps(BITMAP* actual, BITMAP* expected) {
  if (actual->w != expected->w || actual->h != expected->h)
    return ::testing::AssertionFailure() << "sizes differ";
  int differ = 0;
  int firstX = 0, firstY = 0, firstActual = 0, firstExpected = 0;
  for (int y = 0; y < actual->h; ++y)
    for (int x = 0; x < actual->w; ++x) {
      int a = getpixel(actual, x, y);
      int e = getpixel(expected, x, y);
      if (a != e && differ++ == 0) {
        firstX = x;
        firstY = y;
        firstActual = a;
        firstExpected = e;
      }
    }
  if (differ == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << differ << " pixels differ, the first at (" << firstX << ", " << firstY << "): 0x"
         << std::hex << firstActual << " instead of 0x" << firstExpected;
}
