// The smallest program of the game's kind: the library started and the same
// 480 x 360 window in 16-bit colour opened by the game's own System, then a
// loop that only waits; the baseline the game's memory and CPU are compared with.
#include <allegro.h>

#include "System.h"

int main() {
  System system;
  if (system.Failure()) return 1;
  while (!key[KEY_ESC]) {
    vsync();
    rest(1);
  }
  return 0;
}
END_OF_MAIN()
