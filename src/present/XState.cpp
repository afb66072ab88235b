// The library's X state as the game's own ways rely on it: the library they
// were written against, the layout of its state read back, and the order of
// the writes to its shared X image.
#include <cstring>

#include "Parts.h"

namespace present {

// The game's own ways stand in for code of Allegro 4.4.3 under X, read and
// measured there; any other library keeps its own ways.
bool KnownLibraryBuild() {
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
bool LibraryLayoutMatches() {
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
