// The smallest program of the game's kind: the library started and the same
// 480 x 360 window in 16-bit colour opened by the game's own System, then a
// loop that only waits; the baseline the game's memory and CPU are compared with.
// Usage: subwave_bare [sleep]; with "sleep" the loop sleeps 100 ms at a time
// instead of waiting for each retrace, which leaves the library's own threads.
#include <allegro.h>

#include <cstring>

#include "Present.h"
#include "System.h"

int main(int argc, char** argv) {
  bool sleepOnly = argc > 1 && std::strcmp(argv[1], "sleep") == 0;
  // The library's own threads, as any program on it has them.
  LeaveToLibrary(presentAll);
  System system;
  if (system.Failure()) return 1;
  while (!key[KEY_ESC]) {
    if (sleepOnly) {
      rest(100);
    } else {
      vsync();
      rest(1);
    }
  }
  return 0;
}
END_OF_MAIN()
