// The main loop around its passes: the doze while nothing is to be done, and
// the reports for benchmarks.
#include "MainLoop.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "Desktop.h"
#include "Loop.h"
#include "Present.h"
#include "Sleep.h"

// SUBWAVE_STATS: the ticks and frames since the timer started, on standard error at
// the end and, where it is a number of seconds (0: none), that often; for benchmarks.
MainLoop::MainLoop()
    : start(std::chrono::steady_clock::now()),
      stats(std::getenv("SUBWAVE_STATS") != nullptr),
      every(stats ? std::atof(std::getenv("SUBWAVE_STATS")) : 0),
      nextStats(every) {}

double MainLoop::Seconds() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void MainLoop::PrintStats(const Game& game) const {
  char own[64];
  DescribePresentParts(PresentPartsInUse(), own, sizeof own);
  std::fprintf(
      stderr, "subwave: %.0f ticks run, %d due, %ld frames in %.3f s; presenting by the game: %s\n",
      game.gameTime, counter.load(), passes, Seconds(), own);
}

void MainLoop::PrintFinalStats(const Game& game) const {
  if (stats) PrintStats(game);
}

namespace {

// The longest doze of a pass that nobody sees: the game stays that close to its clock.
constexpr double unseenBeat = 0.1;
// How long after the paused picture it is drawn once more.
constexpr double pauseAgain = 0.15;

}  // namespace

void MainLoop::Run(Game& game) {
  InstallPauseRequests();
  BeginPlay();
  while (!game.quit && !DisplayLost()) {
    PlayPass(game, pause);
    // Paused with the picture shown: asleep until something happens, and at
    // least every two seconds, or by the next report where they are asked for.
    if (pause.idle && !game.quit && !DisplayLost()) {
      if (idleFrom < 0) {
        idleFrom = Seconds();
        againAt = idleFrom + pauseAgain;
      }
      double wait = every > 0 ? std::clamp(nextStats - Seconds(), 0.0, 2.0) : 2.0;
      if (againAt >= 0) wait = std::clamp(againAt - Seconds(), 0.0, wait);
      Doze(wait, Seconds() - idleFrom);
      if (againAt >= 0 && Seconds() >= againAt) {
        pause.again = true;
        againAt = -1;
      }
    } else {
      idleFrom = -1;
      // Played on with nobody to see it: no retrace to wait for, and the next
      // ticks come in about every tenth of a second.
      if (pause.unseen && !game.quit && !DisplayLost())
        DozeUnseen(every > 0 ? std::clamp(nextStats - Seconds(), 0.0, unseenBeat) : unseenBeat);
    }
    ++passes;
    if (every > 0 && Seconds() >= nextStats) {
      PrintStats(game);
      nextStats += every;
    }
  }
}
