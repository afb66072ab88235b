// Subwave's entry: start the library and the game, run the main loop until the
// player quits, shut down.
#include <allegro.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "CommandLine.h"
#include "Desktop.h"
#include "Game.h"
#include "Loading.h"
#include "Loop.h"
#include "Music.h"
#include "Present.h"
#include "Sleep.h"

namespace {

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void PrintStats(const Game& game, long frames, double seconds) {
  char own[64];
  DescribePresentParts(PresentPartsInUse(), own, sizeof own);
  std::fprintf(
      stderr, "subwave: %.0f ticks run, %d due, %ld frames in %.3f s; presenting by the game: %s\n",
      game.gameTime, counter.load(), frames, seconds, own);
}

}  // namespace

int main(int argc, char** argv) {
  // A quit signal ends the game from the very start, the start-up included;
  // one that has to end it in haste still takes the tune's temporary index.
  InstallQuitSignals();
  DoOnHastyEnd(RemoveTemporaryPatchIndexInHaste);
  // Read before the library starts: help, the version and a wrong argument
  // open no window.
  Options options;
  if (int status = ReadCommandLine(argc, argv, options); status >= 0) return status;
  std::srand(static_cast<unsigned>(std::time(nullptr)));
  // SUBWAVE_LIBRARY_PRESENTING=all (or a list of parts) presents frames the
  // library's own way, to compare pictures and to measure what each part saves.
  if (const char* parts = std::getenv("SUBWAVE_LIBRARY_PRESENTING"))
    LeaveToLibrary(PresentPartsNamed(parts));
  System system(options.fullscreen);
  if (system.Failure()) return Refuse(std::string("cannot start: ") + system.Failure());

  // The timer counts from here on purpose: the ticks that loading takes are
  // played before the first frame, so the wave is where the clock says it is.
  auto timerStart = std::chrono::steady_clock::now();
  if (install_int_ex(IncrementCounter, BPS_TO_TIMER(ticksPerSecond)) != 0)
    return Refuse("cannot start: the game's clock could not be started");

  Game game(system);
  std::string failure = StartUp(game);
  if (!failure.empty()) {
    ShutDown(game);
    return Refuse("cannot start: " + failure);
  }

  // SUBWAVE_STATS set: the ticks run and due and the frames drawn since the
  // timer started, on standard error, when the player quits and, when it is a
  // number of seconds (0: none), that often while the game runs; for benchmarks.
  const char* stats = std::getenv("SUBWAVE_STATS");
  const double every = stats ? std::atof(stats) : 0;
  double nextStats = every;
  long passes = 0;
  // When the passes began to have nothing to do, or -1.
  double idleFrom = -1;
  InstallPauseRequests();
  Pause pause;
  BeginPlay();
  while (!game.quit && !DisplayLost()) {
    PlayPass(game, pause);
    // Paused with the picture shown: asleep until something happens, and at
    // least every two seconds, or by the next report where they are asked for.
    if (pause.idle && !game.quit && !DisplayLost()) {
      if (idleFrom < 0) idleFrom = SecondsSince(timerStart);
      Doze(every > 0 ? std::clamp(nextStats - SecondsSince(timerStart), 0.0, 2.0) : 2.0,
           SecondsSince(timerStart) - idleFrom);
    } else {
      idleFrom = -1;
    }
    ++passes;
    if (every > 0 && SecondsSince(timerStart) >= nextStats) {
      PrintStats(game, passes, SecondsSince(timerStart));
      nextStats += every;
    }
  }
  // A signal from here on ends the process at once.
  BeginShutdown();
  if (stats) PrintStats(game, passes, SecondsSince(timerStart));
  const char* lost = DisplayLost();
  // Nobody can see a message box any more once the window is lost.
  if (lost) std::fprintf(stderr, "subwave: %s; the game has stopped\n", lost);
  // Asked to quit by a signal: after the orderly end the process dies by it,
  // so that a script that ran the game stops as it would for any program.
  const int quitBy = lost ? 0 : QuitSignal();
  // The game's own work is done; the library's shutdown, which can wait on a
  // lost window or a frozen sound server, gets half a second before the
  // process ends without it, with the same status.
  if (!game.screenLost) EndWithin(0.5, lost ? 1 : 0, quitBy);
  ShutDown(game);
  if (lost) return 1;
  if (game.screenLost)
    return Refuse("the screen mode could not be set again; the game has stopped");
  if (quitBy) {
    std::fflush(nullptr);
    allegro_exit();
    EndBySignal(quitBy);
  }
  return 0;
}
END_OF_MAIN()
