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

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void PrintStats(const Game& game, long frames, double seconds) {
  std::fprintf(stderr, "subwave: %.0f ticks run, %d due, %ld frames in %.3f s\n", game.gameTime,
               counter.load(), frames, seconds);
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

  // SUBWAVE_STATS set: the ticks run and due and the frames drawn since the
  // timer started, on standard error, when the player quits and, when it is a
  // number of seconds (0: none), that often while the game runs; for benchmarks.
  const char* stats = std::getenv("SUBWAVE_STATS");
  const double every = stats ? std::atof(stats) : 0;
  double nextStats = every;
  long passes = 0;
  while (!game.quit) {
    RunPass(game);
    ++passes;
    if (every > 0 && SecondsSince(timerStart) >= nextStats) {
      PrintStats(game, passes, SecondsSince(timerStart));
      nextStats += every;
    }
  }
  if (stats) PrintStats(game, passes, SecondsSince(timerStart));
  ShutDown(game);
  if (game.screenLost) return Fail("the screen mode could not be set again; the game has stopped");
  return 0;
}
END_OF_MAIN()
