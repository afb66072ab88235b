// The library's insides as the game's own ways rely on them: the build, the layout of its
// X state read back, the watcher of its line selectors, the order of writes to a shared image.
#include "Library.h"

#ifdef ALLEGRO_WITH_XWINDOWS
#include <xalleg.h>
#endif
#ifdef SUBWAVE_OWN_PRESENTING
#include <allegro/internal/aintern.h>
#endif

#include <cstdint>
#include <cstring>

namespace library {

// The game's own ways stand in for code of Allegro 4.4.3 under X, read and
// measured there; any other library keeps its own ways.
bool KnownBuild() {
#if defined(ALLEGRO_WITH_XWINDOWS) && ALLEGRO_VERSION == 4 && ALLEGRO_SUB_VERSION == 4
  return std::strncmp(allegro_id, "Allegro 4.4.3,", 14) == 0;
#else
  return false;
#endif
}

#ifdef ALLEGRO_NO_ASM
namespace {

using LineSelector = std::uintptr_t (*)(BITMAP*, int);

// Each kind of bitmap watched: the library's selector behind the watcher, and
// who is told of each line.
struct Watch {
  LineSelector library = nullptr;
  LineClient client = nullptr;
};
Watch watches[2];

template <int kind>
std::uintptr_t LineSelected(BITMAP* bmp, int line) {
  const Watch& w = watches[kind];
  w.client(bmp);
  return w.library(bmp, line);
}

}  // namespace
#endif

bool WatchLines(BITMAP* bmp, Watched kind, LineClient client) {
#ifdef ALLEGRO_NO_ASM
  Watch& w = watches[static_cast<int>(kind)];
  LineSelector watcher = kind == Watched::screen ? LineSelected<0> : LineSelected<1>;
  auto current = reinterpret_cast<LineSelector>(bmp->write_bank);
  if (kind == Watched::frames && w.library && current != w.library && current != watcher)
    return false;
  w.client = client;
  if (current == watcher) return true;
  w.library = current;
  bmp->write_bank = reinterpret_cast<void*>(watcher);
  return true;
#else
  (void)bmp, (void)kind, (void)client;
  return false;
#endif
}

#ifdef ALLEGRO_WITH_XWINDOWS
XLock::XLock() { XLOCK(); }
XLock::~XLock() { XUNLOCK(); }

Display* XDisplay() { return _xwin.display; }
Display* XDisplayUnlocked() { return __atomic_load_n(&_xwin.display, __ATOMIC_RELAXED); }
Window GameWindow() { return _xwin.window; }
Visual* WindowVisual() { return _xwin.visual; }
int WindowDepth() { return _xwin.window_depth; }
bool StateIsOfScreen() { return _xwin.screen_width == SCREEN_W && _xwin.screen_height == SCREEN_H; }

#ifdef ALLEGRO_XWINDOWS_WITH_SHM
XShmSegmentInfo* SharedSegment() { return _xwin.use_shm ? &_xwin.shminfo : nullptr; }
#endif

bool ImageMade() { return _xwin.display && _xwin.ximage; }

ScreenImage DescribeScreenImage() {
  return {_xwin.matching_formats != 0,
          _xwin.screen_to_buffer && _xwin.buffer_line && _xwin.screen_line,
          _xwin.scroll_x == 0 && _xwin.scroll_y == 0 && _xwin.virtual_width == SCREEN_W &&
              _xwin.virtual_height == SCREEN_H,
          _xwin.ximage ? _xwin.ximage->bits_per_pixel : 0, _xwin.fast_visual_depth};
}

void LearnLibraryConversion(std::uint32_t* out) {
  XLOCK();
  // The pattern goes through the shared image, which the server may still be
  // reading for the picture the mode set put there.
  XSync(_xwin.display, False);
  int rows = ((1 << 16) + SCREEN_W - 1) / SCREEN_W;
  for (int v = 0; v < (1 << 16); ++v)
    reinterpret_cast<std::uint16_t*>(_xwin.screen_line[v / SCREEN_W])[v % SCREEN_W] =
        static_cast<std::uint16_t>(v);
  _xwin.screen_to_buffer(0, 0, SCREEN_W, rows);
  for (int v = 0; v < (1 << 16); ++v)
    out[v] = reinterpret_cast<std::uint32_t*>(_xwin.buffer_line[v / SCREEN_W])[v % SCREEN_W];
  for (int y = 0; y < rows; ++y) std::memset(_xwin.screen_line[y], 0, SCREEN_W * 2);
  _xwin.screen_to_buffer(0, 0, SCREEN_W, rows);
  XUNLOCK();
}

unsigned char* const* ImageRows() { return _xwin.buffer_line; }

XImage* LibraryImage() { return _xwin.ximage; }

GameWindows Windows() {
  return {__atomic_load_n(&_xwin.window, __ATOMIC_RELAXED),
          __atomic_load_n(&_xwin.wm_window, __ATOMIC_RELAXED),
          __atomic_load_n(&_xwin.fs_window, __ATOMIC_RELAXED)};
}

int WindowWidth() { return _xwin.window_width; }
int WindowHeight() { return _xwin.window_height; }
bool KeyboardGrabbed() { return _xwin.keyboard_grabbed; }

WindowNames Names() {
  return {_xwin.window_title, _xwin.application_name, _xwin.application_class};
}

void SetWindowName(const char* name, const char* group) { xwin_set_window_name(name, group); }

WindowReset ReplaceWindowReset(WindowReset ours) {
  WindowReset replaced = _xwin_window_defaultor;
  _xwin_window_defaultor = ours;
  return replaced;
}

KeyHandler KeyEventHandler() { return _xwin_keyboard_callback; }

KeyHandler ReplaceKeyHandler(KeyHandler ours) {
  KeyHandler replaced = _xwin_keyboard_callback;
  _xwin_keyboard_callback = ours;
  return replaced;
}

Redrawer ReplaceRedrawer(Redrawer ours) {
  Redrawer replaced = _xwin_window_redrawer;
  _xwin_window_redrawer = ours;
  return replaced;
}

void RedrawWindow(int x, int y, int w, int h) { _xwin_window_redrawer(x, y, w, h); }

#endif

#ifdef SUBWAVE_OWN_PRESENTING
namespace {

// The puts from the library's own shared image.
ImagePuts libraryPuts;

}  // namespace

// _xwin's layout changes with the library's build options under one version string, so it
// is checked against what the game and the server know, once per mode, before it is trusted.
bool LayoutMatches() {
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
  // At the end, the game's window's parent, asked of thread-safe Xlib without the library's
  // lock, which is not yet known to be where the code expects it.
  Window root = None, parent = None, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(_xwin.display, _xwin.window, &root, &parent, &children, &count)) return false;
  if (children) XFree(children);
  Window holder = gfx_driver->id == GFX_XWINDOWS_FULLSCREEN ? _xwin.fs_window : _xwin.wm_window;
  return holder != None && parent == holder && _xwin.mutex;
}

void ImagePuts::AwaitRead(Display* display, bool shared) const {
  // Xlib knows which requests the server has done after any reply; the input
  // thread's round trip every 10 ms nearly always tells it.
  if (shared && LastKnownRequestProcessed(display) < last_) XSync(display, False);
}

// The last request comes after every put: once it is done, so are they.
unsigned long ImagePuts::NotePut(Display* display) { return last_ = NextRequest(display) - 1; }

bool RunsBackgroundThread() { return _bg_man_pthreads.multi_threaded; }

bool TimerInstalled() { return _timer_installed; }

BackgroundThread InstalledBackgroundThread() {
  const bg_manager& t = _bg_man_pthreads;
  return {t.init,
          t.exit,
          t.register_func,
          t.unregister_func,
          t.enable_interrupts,
          t.disable_interrupts,
          t.interrupts_disabled};
}

void InstallBackgroundThread(const BackgroundThread& ours) {
  _bg_man_pthreads.init = ours.init;
  _bg_man_pthreads.exit = ours.exit;
  _bg_man_pthreads.register_func = ours.registerFunction;
  _bg_man_pthreads.unregister_func = ours.unregisterFunction;
  _bg_man_pthreads.enable_interrupts = ours.enable;
  _bg_man_pthreads.disable_interrupts = ours.disable;
  _bg_man_pthreads.interrupts_disabled = ours.disabled;
}

long TimerBeat(long interval) { return _handle_timer_tick(static_cast<int>(interval)); }

void InstallTimerThread(int (*init)(), void (*exit)()) {
  timerdrv_unix_pthreads.init = init;
  timerdrv_unix_pthreads.exit = exit;
}

void AwaitImageRead() { libraryPuts.AwaitRead(_xwin.display, _xwin.use_shm); }

void NoteImagePut() { libraryPuts.NotePut(_xwin.display); }
#endif

}  // namespace library
