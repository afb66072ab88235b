// Presenting a frame, the library's way or the game's own where the library's
// code is the cost: which parts are in use, where the picture goes, and the
// routing of each step to its part. Each of the game's ways keeps the picture
// and the retrace it is shown at, and falls back to the library's way wherever
// the condition it relies on does not hold, or the library is not the one it
// was written against.
#include "Present.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Parts.h"

namespace present {

Placement placement{0, 0, 1};
int frameW = 0;
int frameH = 0;

void Advance(timespec& t, long ns) {
  t.tv_nsec += ns;
  t.tv_sec += t.tv_nsec / 1'000'000'000;
  t.tv_nsec %= 1'000'000'000;
}

// The game's own ways stand in for code of Allegro 4.4.3 under X, read and
// measured there; any other library keeps its own ways.
bool LibraryIsTheOneMeasured() {
#if defined(ALLEGRO_WITH_XWINDOWS) && ALLEGRO_VERSION == 4 && ALLEGRO_SUB_VERSION == 4
  return std::strncmp(allegro_id, "Allegro 4.4.3,", 14) == 0;
#else
  return false;
#endif
}

#ifdef SUBWAVE_OWN_PRESENTING
namespace {

// The request that last put the shared image on the screen.
unsigned long lastPut = 0;

}  // namespace

// The library's X state (_xwin) changes its layout with the library's build
// options under the same version string, so it is read back here against what
// the game and the server know, once per mode, before anything else of it is
// trusted. The display and the window come first in every layout.
bool LayoutAsWritten() {
  if (!gfx_driver ||
      (gfx_driver->id != GFX_XWINDOWS && gfx_driver->id != GFX_XWINDOWS_FULLSCREEN) ||
      !_xwin.display || _xwin.window == None || !_xwin.ximage)
    return false;
  // Past the cursor's fields: the mode as it was set, and the memory the screen
  // bitmap draws into.
  if (_xwin.screen_width != SCREEN_W || _xwin.screen_height != SCREEN_H ||
      _xwin.virtual_width != VIRTUAL_W || _xwin.virtual_height != VIRTUAL_H ||
      _xwin.screen_depth != bitmap_color_depth(screen) ||
      (_xwin.matching_formats != 0 && _xwin.matching_formats != 1))
    return false;
  unsigned char* image =
      reinterpret_cast<unsigned char*>(_xwin.ximage->data) + _xwin.ximage->xoffset;
  if (screen->line[0] != (_xwin.matching_formats ? image : _xwin.screen_data)) return false;
  // Past the shared memory's: the segment the image lives in.
  if ((_xwin.use_shm != 0 && _xwin.use_shm != 1) ||
      (_xwin.use_shm && _xwin.shminfo.shmaddr != _xwin.ximage->data))
    return false;
  // At the end, past the video modes' and the lock's: the window the server has
  // the game's window in. Xlib is thread-safe here; the library's lock is not
  // yet known to be where the code expects it.
  Window root = None, parent = None, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(_xwin.display, _xwin.window, &root, &parent, &children, &count)) return false;
  if (children) XFree(children);
  Window holder = gfx_driver->id == GFX_XWINDOWS_FULLSCREEN ? _xwin.fs_window : _xwin.wm_window;
  return holder != None && parent == holder && _xwin.mutex;
}

void AwaitImageRead() {
  // Xlib knows which requests the server has done after any reply; the input
  // thread's round trip every 10 ms nearly always tells it.
  if (_xwin.use_shm && LastKnownRequestProcessed(_xwin.display) < lastPut)
    XSync(_xwin.display, False);
}

void NoteImagePut() { lastPut = NextRequest(_xwin.display) - 1; }
#endif

}  // namespace present

namespace {

using present::frameH;
using present::frameW;
using present::placement;

unsigned leftToLibrary = 0;
unsigned inUse = 0;

bool Own(PresentPart part) { return (inUse & part) != 0; }

// The library's own copy of the frame to the screen, scaled by stretch_blit
// on a full screen larger than the game.
void CopyToScreen(BITMAP* buffer) {
#ifdef SUBWAVE_OWN_PRESENTING
  // The library writes the shared image in place: vsync()'s round trip made
  // sure that the server had read the last frame out of it, and the game's own
  // retrace wait makes none, so the copy waits for it here instead.
  bool ordered = Own(presentRetrace);
  if (ordered) {
    XLOCK();
    present::AwaitImageRead();
    XUNLOCK();
  }
#endif
  if (placement.scale == 1)
    blit(buffer, screen, 0, 0, placement.x, placement.y, frameW, frameH);
  else
    stretch_blit(buffer, screen, 0, 0, frameW, frameH, placement.x, placement.y,
                 frameW * placement.scale, frameH * placement.scale);
#ifdef SUBWAVE_OWN_PRESENTING
  // Sent now, as the game's own copy sends its frame, rather than with the
  // input thread's next round trip.
  if (ordered) {
    XLOCK();
    present::NoteImagePut();
    XFlush(_xwin.display);
    XUNLOCK();
  }
#endif
}

const struct {
  const char* name;
  unsigned part;
} partNames[] = {{"background", presentBackground},
                 {"retrace", presentRetrace},
                 {"thread", presentThread},
                 {"conversion", presentConversion}};

}  // namespace

unsigned PresentPartsNamed(const char* names) {
  unsigned parts = 0;
  for (const char* at = names; *at;) {
    std::size_t n = std::strcspn(at, ",");
    if (n == 3 && std::strncmp(at, "all", 3) == 0) parts |= presentAll;
    for (const auto& known : partNames)
      if (std::strlen(known.name) == n && std::strncmp(at, known.name, n) == 0) parts |= known.part;
    at += n;
    if (*at == ',') ++at;
  }
  return parts;
}

void DescribePresentParts(unsigned parts, char* out, std::size_t size) {
  std::size_t used = 0;
  out[0] = '\0';
  for (const auto& known : partNames)
    if ((parts & known.part) && used < size)
      used += std::snprintf(out + used, size - used, "%s%s", used ? "," : "", known.name);
  if (used == 0) std::snprintf(out, size, "none");
}

void LeaveToLibrary(unsigned parts) { leftToLibrary = parts; }

unsigned PresentPartsInUse() { return inUse; }

void TakeOverBackgroundThread() {
#ifdef SUBWAVE_OWN_PRESENTING
  if ((leftToLibrary & presentThread) || !present::LibraryIsTheOneMeasured() ||
      !_bg_man_pthreads.multi_threaded)
    return;
  present::InstallThread();
  inUse |= presentThread;
#endif
}

void PreparePresenting(int gameW, int gameH) {
  frameW = gameW;
  frameH = gameH;
  int scale = std::max(1, std::min(SCREEN_W / gameW, SCREEN_H / gameH));
  placement = {(SCREEN_W - gameW * scale) / 2, (SCREEN_H - gameH * scale) / 2, scale};
  inUse &= ~(presentRetrace | presentConversion);
#ifdef SUBWAVE_OWN_PRESENTING
  // The retrace wait and the conversion both rest on the library's X state.
  if (!present::LibraryIsTheOneMeasured() || !present::LayoutAsWritten()) return;
  if (!(leftToLibrary & presentRetrace) && _timer_installed) {
    present::HookRetrace();
    inUse |= presentRetrace;
  }
  if (!(leftToLibrary & presentConversion) && present::PrepareConversion())
    inUse |= presentConversion;
#endif
}

void PrepareBackground(BITMAP* background, bool coversEveryFrame) {
  inUse &= ~presentBackground;
  bool own = !(leftToLibrary & presentBackground) && coversEveryFrame;
  if (present::PrepareTiles(own ? background : nullptr)) inUse |= presentBackground;
}

void WaitForRetrace() {
#ifdef SUBWAVE_OWN_PRESENTING
  if (Own(presentRetrace)) {
    present::WaitForHookedRetrace();
    return;
  }
#endif
  vsync();
}

void PresentFrame(BITMAP* buffer) {
#ifdef SUBWAVE_OWN_PRESENTING
  if (Own(presentConversion))
    present::PresentConverted(buffer);
  else
#endif
    CopyToScreen(buffer);
  if (!present::BackgroundCoversFrame()) clear_bitmap(buffer);
}

Placement FramePlacement() { return placement; }
