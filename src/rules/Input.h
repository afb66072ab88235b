// What the rules read of the player in one tick: each control held or not,
// whichever device holds it. The loop fills it; a recording keeps it.
#pragma once

struct TickInput {
  bool up = false;
  bool down = false;
  bool left = false;
  bool right = false;
  bool fire = false;
  bool fast = false;
};
