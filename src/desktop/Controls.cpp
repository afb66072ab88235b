// The controls as the rules and the loop read them: held keys and pad under
// the player's bindings, and presses counted as they come in.
#include "Controls.h"

#include <allegro.h>
#ifdef ALLEGRO_WITH_XWINDOWS
#include <X11/XKBlib.h>
#endif

#include <atomic>
#include <cstdio>

#include "Gamepad.h"
#include "Sleep.h"
#include "present/Library.h"

namespace {

Bindings bindings = DefaultBindings();

// Written by the library's input thread, read by the main loop.
std::atomic<int> keyPresses[KEY_MAX];
std::atomic<bool> keyDown[KEY_MAX];
std::atomic<bool> counting{false};
// Until the presses are counted, a press is a key seen down after up.
bool seenDown[KEY_MAX];

#ifdef ALLEGRO_WITH_XWINDOWS
// X's code of the Pause key, once X's key events are counted.
std::atomic<int> pauseKeycode{0};
#endif
bool PauseCountedByX() {
#ifdef ALLEGRO_WITH_XWINDOWS
  return pauseKeycode.load() != 0;
#else
  return false;
#endif
}

// A press of a key that was up: the library repeats the press while a key is
// held, with no release between.
void OnKeyEvent(int scancode) {
  // A paused game asleep wakes for every key.
  WakeMainLoop();
  int k = scancode & 0x7f;
  if (k == KEY_PAUSE) {
    // The library's X keyboard flips Pause at each press and hides its release: X's own
    // events count it where there are some.
    if (!PauseCountedByX()) keyPresses[k].fetch_add(1);
    return;
  }
  if (scancode & 0x80)
    keyDown[k].store(false);
  else if (!keyDown[k].exchange(true))
    keyPresses[k].fetch_add(1);
}

#ifdef ALLEGRO_WITH_XWINDOWS
std::atomic<bool> pauseHeld{false};
library::KeyHandler libraryXKeyCallback = nullptr;

// Every key event as X reports it, on the library's input thread: X repeats
// the press of a held Pause and sends one release when it is let go.
void OnXKeyEvent(int pressed, int keycode) {
  if (keycode == pauseKeycode.load()) {
    if (!pressed)
      pauseHeld.store(false);
    else if (!pauseHeld.exchange(true))
      keyPresses[KEY_PAUSE].fetch_add(1);
  }
  if (libraryXKeyCallback) libraryXKeyCallback(pressed, keycode);
}

// A key let go of in another window sends this one no release.
void OnSwitchOut() { pauseHeld.store(false); }
#endif

bool Held(Action action, const PadControls& pad) {
  const Binding& keys = bindings.keys[action];
  for (int i = 0; i < keys.count; ++i)
    if (key[keys.codes[i]]) return true;
  const Binding& buttons = bindings.buttons[action];
  for (int i = 0; i < buttons.count; ++i)
    if (pad.buttons & (1u << buttons.codes[i])) return true;
  return false;
}

}  // namespace

void ReadControls() {
  std::vector<std::string> complaints;
  Bindings read = ReadControlsFile(ControlsPath(), complaints);
  for (const std::string& complaint : complaints) std::fprintf(stderr, "%s\n", complaint.c_str());
  UseBindings(read);
}

void UseBindings(const Bindings& b) { bindings = b; }

TickInput HeldControls() {
  PadControls pad = PadHeld();
  TickInput input;
  input.up = pad.up || Held(actionUp, pad);
  input.down = pad.down || Held(actionDown, pad);
  input.left = pad.left || Held(actionLeft, pad);
  input.right = pad.right || Held(actionRight, pad);
  input.fire = Held(actionFire, pad);
  input.fast = Held(actionFast, pad);
  return input;
}

void CountKeyPresses() {
#ifdef ALLEGRO_WITH_XWINDOWS
  if (library::XDisplay() && library::KeyEventHandler() != OnXKeyEvent) {
    library::XLock held;
    // The library tells a repeat's release by peeking at the next event, which on a loaded
    // machine has not come yet, and a held Pause toggled twice.
    XkbSetDetectableAutoRepeat(library::XDisplay(), True, nullptr);
    pauseKeycode.store(XKeysymToKeycode(library::XDisplay(), XK_Pause));
    libraryXKeyCallback = library::ReplaceKeyHandler(OnXKeyEvent);
  }
  // Removed first, so that a second call does not take a second of its slots.
  remove_display_switch_callback(OnSwitchOut);
  set_display_switch_callback(SWITCH_OUT, OnSwitchOut);
#endif
  for (int k = 0; k < KEY_MAX; ++k) keyDown[k].store(key[k] != 0);
  keyboard_lowlevel_callback = OnKeyEvent;
  counting.store(true);
}

bool KeyPressed(int scancode) {
  if (counting.load()) return keyPresses[scancode].exchange(0) > 0;
  bool down = key[scancode];
  bool was = seenDown[scancode];
  seenDown[scancode] = down;
  return down && !was;
}

bool PausePressed() {
  bool pressed = false;
  const Binding& keys = bindings.keys[actionPause];
  // Each key's count is taken, so that none is left for a later pass.
  for (int i = 0; i < keys.count; ++i) pressed = KeyPressed(keys.codes[i]) || pressed;
  std::uint32_t presses = TakePadPresses();
  const Binding& buttons = bindings.buttons[actionPause];
  for (int i = 0; i < buttons.count; ++i) pressed = pressed || (presses & (1u << buttons.codes[i]));
  return pressed;
}
