// The stock Allegro 4 program the game's CPU share is held against: the game's start-up,
// a 90 Hz tick counter and frames presented the library's usual way, with nothing drawn.
// Usage: subwave_stock; Esc quits with 0.
#include <allegro.h>

#include <atomic>

#include "Present.h"
#include "System.h"

namespace {

constexpr int ticksPerSecond = 90;
// The side of the square each tick moves along the buffer.
constexpr int markSide = 4;

std::atomic<int> due{0};

void CountTick() { due.fetch_add(1); }

}  // namespace

int main() {
  // Everything the library's own way, its background thread included.
  LeaveToLibrary(presentAll);
  System system;
  if (system.Failure()) return 1;
  install_int_ex(CountTick, BPS_TO_TIMER(ticksPerSecond));
  const int w = system.Scrw(), h = system.Scrh();
  BITMAP* buffer = create_bitmap(w, h);
  if (!buffer) return 1;
  clear_bitmap(buffer);

  // Each tick changes one small square, so that every frame sent differs from the last
  // without the drawing costing anything worth measuring.
  int x = 0, y = 0, shade = 0;
  while (!key[KEY_ESC]) {
    while (due.load() > 0) {
      due.fetch_sub(1);
      shade = (shade + 1) & 0xff;
      rectfill(buffer, x, y, x + markSide - 1, y + markSide - 1, makecol(shade, 255 - shade, 128));
      x += markSide;
      if (x >= w) {
        x = 0;
        y = (y + markSide) % h;
      }
    }
    vsync();
    acquire_screen();
    blit(buffer, screen, 0, 0, 0, 0, w, h);
    release_screen();
    // Nothing due yet: the core back for a moment, as the game's own loop does.
    if (due.load() <= 0) rest(1);
  }
  destroy_bitmap(buffer);
  return 0;
}
END_OF_MAIN()
