// The pause's requests: the key, the continue after a stop and the loss of
// the keyboard focus.
#include "Pause.h"

#include <allegro.h>
#include <signal.h>

#include <atomic>

#include "Controls.h"
#include "Sleep.h"
#include "present/Library.h"

namespace {

// Set by a signal handler and by the library's input thread, read by the
// main loop: lock-free atomics, which a signal handler may touch.
std::atomic<bool> continued{false};
std::atomic<bool> focusOut{false};
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
              "a signal handler may only touch lock-free atomics");

void OnContinue(int) {
  continued.store(true);
  WakeMainLoop();
}

// The library calls it from its input thread on every FocusOut of the window,
// whatever took the focus: only a flag, which the next pass looks into.
void OnSwitchOut() {
  focusOut.store(true);
  WakeMainLoop();
}

// A FocusOut also comes as the pointer leaves a window the focus follows, within the game's
// own windows and for a grab (full screen, Alt+Tab), where the focus is still the game's.
bool FocusElsewhere() {
#ifdef ALLEGRO_WITH_XWINDOWS
  if (!library::XDisplay()) return false;
  Window focus, root;
  int revertTo;
  {
    library::XLock held;
    XGetInputFocus(library::XDisplay(), &focus, &revertTo);
    root = DefaultRootWindow(library::XDisplay());
  }
  // Keys that follow the pointer are the game's whenever the pointer is on it.
  if (focus == PointerRoot || focus == root) return false;
  // A manager (sway) leaves the focus on None for another workspace; with no
  // manager, None is a moment of F5 mapping the window again.
  if (focus == None) return WindowManagerRuns();
  return !library::Windows().Has(focus);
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
  CountKeyPresses();
}

bool ContinuedAfterStop() { return continued.load(); }

bool UpdatePause(Pause& pause, bool fullscreen) {
  bool toggled = PausePressed();
  // Each request is taken in on every pass, so that none is left for later.
  bool stopped = continued.exchange(false);
  // In full screen the game's grab makes every key its own wherever the focus is, and a
  // manager takes the focus from the window F5 unmaps.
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
