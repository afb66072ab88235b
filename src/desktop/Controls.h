// The player's controls: the keys and pad buttons bound to each action, the
// pad's stick and D-pad, and the presses of the keys that act once.
#pragma once

#include "ControlsFile.h"
#include "Input.h"

// Reads controls.conf once, before the main loop, and names on standard error
// each line it cannot read; needs the keyboard installed, for the key names.
void ReadControls();
// The bindings the controls use from now on.
void UseBindings(const Bindings& bindings);

// The controls held now, as the rules read them in a tick: a control is held
// when a key bound to it is down or the pad holds it.
TickInput HeldControls();

// Counts each key's presses as the library's input thread reports them;
// called once the library has started.
void CountKeyPresses();
// Whether the key was pressed since the last call: once per press, however
// short, and once however long it is held (its autorepeat is no press).
bool KeyPressed(int scancode);
// Whether a key or pad button bound to the pause was pressed since the last call.
bool PausePressed();
