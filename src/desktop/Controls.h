// The player's controls: which keys steer, fire and fly fast, read as held.
#pragma once

#include "Input.h"

// The controls held now, as the rules read them in a tick.
TickInput HeldControls();
