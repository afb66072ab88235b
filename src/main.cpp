// Subwave's entry: start the library and the game, run the main loop until the
// player quits, shut down.
#include <allegro.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "Game.h"

namespace {

// One message for a failure: on standard error, and in the library's own
// message box where it has one.
int Fail(const std::string& what) {
  std::fprintf(stderr, "subwave: %s\n", what.c_str());
  if (system_driver && system_driver->message) allegro_message("Subwave: %s\n", what.c_str());
  return 1;
}

}  // namespace

int main(int, char**) {
  std::srand(static_cast<unsigned>(std::time(nullptr)));
  System system;
  if (system.Failure()) return Fail(std::string("cannot start: ") + system.Failure());

  // The timer counts from here on purpose: the ticks that loading takes are
  // played before the first frame, so the wave is where the clock says it is.
  auto timerStart = std::chrono::steady_clock::now();
  install_int_ex(IncrementCounter, BPS_TO_TIMER(ticksPerSecond));

  Game game(system);
  std::string failure = StartUp(game);
  if (!failure.empty()) {
    ShutDown(game);
    return Fail("cannot start: " + failure);
  }

  long passes = 0;
  for (; !game.quit; ++passes) RunPass(game);

  // SUBWAVE_STATS set: the ticks and frames of the run, on standard error, for
  // the benchmarks to read from outside.
  if (std::getenv("SUBWAVE_STATS")) {
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - timerStart).count();
    std::fprintf(stderr, "subwave: %.0f ticks run, %d due, %ld frames in %.3f s\n", game.gameTime,
                 counter.load(), passes, seconds);
  }
  ShutDown(game);
  if (game.screenLost) return Fail("the screen mode could not be set again; the game has stopped");
  return 0;
}
END_OF_MAIN()
