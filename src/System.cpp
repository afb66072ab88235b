// The game library's start-up and the screen modes.
#include "System.h"

#include <allegro.h>
#ifdef ALLEGRO_WITH_XWINDOWS
#include <xalleg.h>
#endif

#include <cerrno>
#include <cstdlib>

#include "Music.h"

System::System() {
  fullscreen = false;
  scrw = 480;
  scrh = 360;
  Init();
}

// The library shuts itself down at process exit (the atexit handed over in Init).
System::~System() {}

void System::Init() {
#ifdef ALLEGRO_WITH_XWINDOWS
  // The window's X class names the game, so that a dock groups it under the
  // game's menu entry. The library's window is made when the library starts,
  // so the names go in first.
  xwin_set_window_name("subwave", "subwave");
#endif
  if (install_allegro(SYSTEM_AUTODETECT, &errno, atexit) != 0) {
    failure = "the game library could not start (is there a display?)";
    return;
  }
  set_window_title("Subwave");
  // The keyboard goes in before the timer, as the library asks.
  install_keyboard();
  install_timer();
  install_mouse();
  ConfigureMusic();
  // No sound device means a silent game, not a failed one.
  install_sound(DIGI_AUTODETECT, MIDI_AUTODETECT, nullptr);
  install_joystick(JOY_TYPE_AUTODETECT);
  set_color_depth(16);
  if (!SetMode()) failure = "no 480 x 360 window in 16-bit colour could be opened";
}

bool System::SetMode() {
  // Full screen asks for the library's automatic choice, not its full-screen-only card.
  int card = fullscreen ? GFX_AUTODETECT : GFX_AUTODETECT_WINDOWED;
  return set_gfx_mode(card, scrw, scrh, 0, 0) == 0;
}

bool System::ToggleFullscreen() {
  fullscreen = !fullscreen;
  if (SetMode()) return true;
  // Many X servers refuse full screen at this size: play on in the window.
  fullscreen = false;
  return SetMode();
}
