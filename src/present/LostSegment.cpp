// The library's MIT-SHM segment attached again after the server lost it: every way of
// presenting but the server's puts frames through it.
#include "LostSegment.h"

#include <atomic>

#include "Library.h"

namespace {

std::atomic<bool> lost{false};

#if defined(ALLEGRO_WITH_XWINDOWS) && defined(ALLEGRO_XWINDOWS_WITH_SHM)
bool refused = false;
int NoteRefusal(Display*, XErrorEvent*) {
  refused = true;
  return 0;
}
#endif

}  // namespace

bool LibrarySegmentRefused(unsigned long resource) {
#if defined(ALLEGRO_WITH_XWINDOWS) && defined(ALLEGRO_XWINDOWS_WITH_SHM)
  const XShmSegmentInfo* segment = library::SharedSegment();
  if (!segment || resource == None || resource != segment->shmseg) return false;
  lost.store(true);
  return true;
#else
  (void)resource;
  return false;
#endif
}

bool ReattachLostSegment() {
  if (!lost.load(std::memory_order_relaxed)) return false;
#if defined(ALLEGRO_WITH_XWINDOWS) && defined(ALLEGRO_XWINDOWS_WITH_SHM)
  library::XLock held;
  bool again = false;
  if (lost.exchange(false) && library::ImageMade() && library::SharedSegment()) {
    // Linux lets the server attach a marked segment again while the game holds it; the
    // library detaches the new id at its end.
    Display* d = library::XDisplay();
    XSync(d, False);
    refused = false;
    auto* previous = XSetErrorHandler(NoteRefusal);
    again = XShmAttach(d, library::SharedSegment()) && (XSync(d, False), !refused);
    XSetErrorHandler(previous);
  }
  return again;
#else
  return false;
#endif
}
