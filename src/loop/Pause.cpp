// The pause's requests: the key, the continue after a stop and the loss of
// the keyboard focus.
#include "Pause.h"

#include <allegro.h>
#ifdef ALLEGRO_WITH_XWINDOWS
#include <xalleg.h>
#endif
#include <signal.h>

#include <atomic>

#include "Sleep.h"

namespace {

// Set by a signal handler and by the library's input thread, read by the
// main loop: lock-free atomics, which a signal handler may touch.
std::atomic<bool> continued{false};
std::atomic<bool> focusOut{false};
std::atomic<int> pauseKeyPresses{0};
std::atomic<bool> skipPauseKeyRelease{false};
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
              "a signal handler may only touch lock-free atomics");

void OnContinue(int) {
  continued.store(true);
  WakeMainLoop();
}

// The library's X keyboard flips key[KEY_PAUSE] at each press of Pause and
// ignores its release, so a press is a press or a release here, whichever it
// turned into. Its input thread calls this for every key event.
void OnKeyEvent(int scancode) {
  // A paused game asleep wakes for every key.
  WakeMainLoop();
  if ((scancode & 0x7f) != KEY_PAUSE) return;
  if ((scancode & 0x80) && skipPauseKeyRelease.exchange(false)) return;
  pauseKeyPresses.fetch_add(1);
}

// The library calls it from its input thread on every FocusOut of the window,
// whatever took the focus: only flags, which the next pass looks into. Right
// after it, the library lets go of every key down, Pause too when its flip
// left it down: that release is no press.
void OnSwitchOut() {
  skipPauseKeyRelease.store(key[KEY_PAUSE] != 0);
  focusOut.store(true);
  WakeMainLoop();
}

// Whether the keyboard focus has really gone to another window. A FocusOut
// also comes when the pointer leaves the window while the focus follows it,
// when the focus moves inside the game's own windows, and when a grab (the
// game's own full screen, a window manager's Alt+Tab) takes the keyboard for
// a while: the focus itself is still the game's then.
bool FocusElsewhere() {
#ifdef ALLEGRO_WITH_XWINDOWS
  if (!_xwin.display) return false;
  Window focus;
  int revertTo;
  XLOCK();
  XGetInputFocus(_xwin.display, &focus, &revertTo);
  Window root = DefaultRootWindow(_xwin.display);
  XUNLOCK();
  // Keys that follow the pointer are the game's whenever the pointer is on it.
  if (focus == PointerRoot || focus == root) return false;
  return focus != _xwin.wm_window && focus != _xwin.window && focus != _xwin.fs_window;
#else
  return true;
#endif
}

}  // namespace

void InstallPauseRequests() {
  struct sigaction action {};
  action.sa_handler = OnContinue;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGCONT, &action, nullptr);
  // The library's X driver runs the switch-out callbacks on each FocusOut.
  // Removed first, so that a second call does not take a second of its slots.
  remove_display_switch_callback(OnSwitchOut);
  set_display_switch_callback(SWITCH_OUT, OnSwitchOut);
  keyboard_lowlevel_callback = OnKeyEvent;
}

bool ContinuedAfterStop() { return continued.load(); }

bool UpdatePause(Pause& pause, bool fullscreen) {
  bool pressed = key[KEY_P];
  bool toggled = (pressed && !pause.keyDown) | (pauseKeyPresses.exchange(0) > 0);
  pause.keyDown = pressed;
  // Each request is taken in on every pass, so that none is left for later.
  bool stopped = continued.exchange(false);
  // In full screen the game holds the keyboard's grab, so every key is its
  // own wherever the focus is; and a window manager takes the focus away from
  // the window that F5 unmaps.
  bool focusLost = focusOut.exchange(false) && !fullscreen && FocusElsewhere();
  // Minimised or sent to another desktop, as the window's own state says,
  // whether or not the focus moved with it.
  bool hidden = WindowHiddenSinceAsked();

  bool was = pause.on;
  if (stopped || focusLost || hidden)
    pause.on = true;
  else if (toggled)
    pause.on = !pause.on;
  if (pause.on != was) {
    if (pause.on)
      midi_pause();
    else
      midi_resume();
  }
  return pause.on;
}
