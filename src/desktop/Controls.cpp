// The keyboard's controls as the rules read them.
#include "Controls.h"

#include <allegro.h>

TickInput HeldControls() {
  TickInput input;
  input.up = key[KEY_W] || key[KEY_UP];
  input.down = key[KEY_S] || key[KEY_DOWN];
  input.left = key[KEY_A] || key[KEY_LEFT];
  input.right = key[KEY_D] || key[KEY_RIGHT];
  input.fire = key[KEY_SPACE] || key[KEY_RCONTROL];
  input.fast = key[KEY_ENTER];
  return input;
}
