// The game library's start-up and the screen: a 480 x 360 window in 16-bit
// colour that F5 switches to full screen and back.
#pragma once

#include "FullScreen.h"

class System {
 public:
  // Opens the window, or full screen when asked and the display allows it.
  explicit System(bool startFullscreen = false);
  // No library and no screen: the rules alone, as a replay checked without a
  // display plays them.
  struct Screenless {};
  explicit System(Screenless) : scrw(480), scrh(360), fullscreen(false) {}
  ~System();
  System(const System&) = delete;
  System& operator=(const System&) = delete;

  // Starts the library and opens the first screen mode; called by the constructor.
  void Init();
  // Switches between window and full screen, staying in the mode it had where the other is
  // refused; false when not even that could be set again, with no screen left to draw on.
  bool ToggleFullscreen();

  int Scrw() const { return scrw; }
  int Scrh() const { return scrh; }
  bool Fullscreen() const { return fullscreen; }
  // The full screen is the library's own, which holds the keyboard's grab;
  // a window manager's full screen is a window like the others.
  bool HoldsKeyboard() const { return fullscreen && !managed; }
  // Null once the library and the window are up; otherwise what failed, with
  // what to do about it.
  const char* Failure() const { return failure; }

 private:
  bool SetMode();

  int scrw;
  int scrh;
  bool fullscreen;
  // The full screen is the window manager's, of the managed window.
  bool managed = false;
  // Where the window stood before the full screen.
  WindowPlace windowPlace{false, 0, 0};
  const char* failure = nullptr;
  // Learnt before the first mode is set: the desktop's size, and whether the
  // display has a full-screen mode of the game's own size.
  int desktopW = 0;
  int desktopH = 0;
  bool ownSizeFullscreen = true;
};
