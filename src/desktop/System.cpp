// The game library's start-up and the screen modes.
#include "System.h"

#include <allegro.h>
#ifdef SUBWAVE_WITH_ALSA
#include <alsa/asoundlib.h>
#endif
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "Desktop.h"
#include "FullScreen.h"
#include "Gamepad.h"
#include "ModeSwitch.h"
#include "Music.h"
#include "Present.h"
#include "Sleep.h"
#include "Sound.h"
#include "WindowProperties.h"
#include "present/Doze.h"
#include "present/Library.h"
#include "present/SharedImage.h"

namespace {

#ifdef SUBWAVE_WITH_ALSA
// ALSA prints eight lines of complaint at every start on a machine without a
// sound device; the game says it once, in its own words, instead.
void IgnoreAlsaComplaint(const char*, int, const char*, int, const char*, ...) {}
#endif

// Whether the display offers a full-screen mode of exactly w x h: where it
// does not, the library would centre the small picture on a black screen.
bool HasFullscreenMode(int w, int h) {
#ifdef ALLEGRO_WITH_XWINDOWS
  GFX_MODE_LIST* modes = get_gfx_mode_list(GFX_XWINDOWS_FULLSCREEN);
  if (!modes) return false;
  bool found = false;
  for (int i = 0; i < modes->num_modes; ++i)
    found = found || (modes->mode[i].width == w && modes->mode[i].height == h);
  destroy_gfx_mode_list(modes);
  return found;
#else
  (void)w;
  (void)h;
  return true;
#endif
}

// The desktop's size at every switch to full screen: the library asks Xlib, which keeps the
// size at connecting, so the root window's is read and Xlib told, as RandR's notices would.
void ReadDesktopSize(int* w, int* h) {
#ifdef ALLEGRO_WITH_XWINDOWS
  Window root;
  int x, y;
  unsigned gw, gh, border, depth;
  // Under the library's X lock: its input thread shares the connection.
  bool read;
  {
    library::XLock held;
    Display* d = library::XDisplay();
    read = d && XGetGeometry(d, DefaultRootWindow(d), &root, &x, &y, &gw, &gh, &border, &depth);
    if (read) {
      Screen* s = DefaultScreenOfDisplay(d);
      s->width = *w = static_cast<int>(gw);
      s->height = *h = static_cast<int>(gh);
    }
  }
  if (read) return;
#endif
  if (get_desktop_resolution(w, h) != 0) *w = *h = 0;
}

}  // namespace

System::System(bool startFullscreen) {
  fullscreen = startFullscreen;
  scrw = 480;
  scrh = 360;
  Init();
}

// The library shuts itself down at process exit (the atexit handed over in Init).
System::~System() {}

void System::Init() {
#ifdef ALLEGRO_WITH_XWINDOWS
  // The X class names the game for a dock to group it under its menu entry; the library makes
  // its window when it starts, so the names go in first.
  library::SetWindowName("subwave", "subwave");
#endif
  TakeOverBackgroundThread();
  TakeOverTimerThread();
  HoldQuitSignals();
  PrepareWindowProperties();
  if (install_allegro(SYSTEM_AUTODETECT, &errno, atexit) != 0) {
    ReleaseQuitSignals();
    failure =
        "the game library could not start: there is no display to open a window on (start the "
        "game from a desktop session, or set DISPLAY to one)";
    return;
  }
  InstallQuitRequests();
  StartWindowWatch();
  set_window_title("Subwave");
  // The keyboard goes in before the timer, as the library asks. Without
  // either, Esc would never be read.
  if (install_keyboard() != 0) {
    failure = "the keyboard could not be installed, and without it the game could not be quit";
    return;
  }
  if (install_timer() != 0) {
    failure =
        "the timer could not be installed (the system refused the game a thread), and without it "
        "the game would not move";
    return;
  }
  install_mouse();
#ifdef SUBWAVE_WITH_ALSA
  snd_lib_error_set_handler(IgnoreAlsaComplaint);
#endif
  if (ConfigureMusic().source == MusicSetup::Source::unkept && isatty(STDERR_FILENO))
    std::fprintf(stderr,
                 "subwave: nowhere to keep the tune's patch index (%s); playing without music\n",
                 WhyUnkept().c_str());
  // No sound device means a silent game, not a failed one.
  StartSound();
  StartGamepad();
  set_color_depth(16);
  // Asked before the first mode is set, which may change them.
  if (get_desktop_resolution(&desktopW, &desktopH) != 0) desktopW = desktopH = 0;
  ownSizeFullscreen = HasFullscreenMode(scrw, scrh);
  // On the window before the desktop first sees it; without the picture
  // (reported by the start-up) it has none.
  SetWindowIcon("icecream.bmp");
  StartModeWatch();
  bool set = SetMode();
  // Full screen refused at the start: the window, as F5 would leave it.
  if (!set && fullscreen) {
    fullscreen = false;
    set = SetMode();
  }
  if (!set) {
    RemoveTemporaryPatchIndex();
    failure =
        "no 480 x 360 window in 16-bit colour could be opened (the desktop must show thousands "
        "or millions of colours)";
  }
}

bool System::SetMode() {
  bool set;
  managed = false;
  if (!fullscreen) {
    set = SetGfxModeWithin(GFX_AUTODETECT_WINDOWED, scrw, scrh);
    if (set) EndManagedFullscreen();
  } else {
    // The screen's size and the monitor that holds the window, read afresh:
    // monitors come and go.
    ReadDesktopSize(&desktopW, &desktopH);
    FullscreenPlan plan{};
    bool planned = PlanFullscreen(scrw, scrh, &plan);
    // The game's own size where the display has that mode; a mode switch
    // takes every monitor with it, so only where there is one.
    set = ownSizeFullscreen && (!planned || plan.count == 1) &&
          SetGfxModeWithin(GFX_AUTODETECT_FULLSCREEN, scrw, scrh);
    if (!set && planned && plan.managed) {
      // The window manager's full screen, as for any other program: the
      // managed window at the monitor's size, asking for it when mapped.
      AskManagedFullscreen(true, plan.monitor.x, plan.monitor.y);
      set = SetGfxModeWithin(GFX_AUTODETECT_WINDOWED, plan.monitor.w, plan.monitor.h);
      AskManagedFullscreen(false);
      managed = set && AwaitManagedFullscreen(plan);
      set = managed;
    }
    // Elsewhere the library's full-screen window, on that monitor alone, at
    // its size, which the picture fills by whole pixels.
    if (!set && planned) set = SetLibraryFullscreen(plan.monitor);
    if (!set && !planned && desktopW >= scrw && desktopH >= scrh)
      set = SetGfxModeWithin(GFX_AUTODETECT_FULLSCREEN, desktopW, desktopH);
  }
  if (!set) return false;
  // What the library set, which the game believes from here on.
  fullscreen = managed || !is_windowed_mode();
  NameFullscreenWindow();
  ReleaseSharedImageOnExit();
  WatchWindows();
  PreparePresenting(scrw, scrh);
  return true;
}

bool System::ToggleFullscreen() {
  // The keyboard stays where it was: a window that goes takes the focus with it.
  bool hadKeyboard = HasKeyboard();
  // Where the window stood, to stand there again after the full screen.
  if (!fullscreen) windowPlace = WhereWindowIs();
  fullscreen = !fullscreen;
  bool set = SetMode();
  if (!set) {
    // The other mode is refused: back to the one the game was playing in.
    fullscreen = !fullscreen;
    set = SetMode();
  }
  if (set && !fullscreen) PutWindowBack(windowPlace);
  if (set && hadKeyboard) GiveKeyboardBack();
  return set;
}
