// The player's controls: the keys and pad buttons bound to each action, the
// pad's stick and D-pad, and the presses of the keys that act once.
#pragma once

#include "ControlsFile.h"
#include "Input.h"

// Reads controls.conf once before the loop, naming each bad line on standard error; needs
// the keyboard installed, for the key names.
void ReadControls();
// The bindings the controls use from now on.
void UseBindings(const Bindings& bindings);

// The controls held now, by a bound key or by the pad.
TickInput HeldControls();

// Counts each key's presses on the library's input thread, once the library has started.
void CountKeyPresses();
// Whether the key was pressed since the last call: however short, and autorepeat no press.
bool KeyPressed(int scancode);
// Whether a key or pad button bound to the pause was pressed since the last call.
bool PausePressed();
