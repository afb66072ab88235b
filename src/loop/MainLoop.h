// The main loop: passes until the player quits or the display is lost, the
// doze of a pass with nothing to do, and the SUBWAVE_STATS reports.
#pragma once

#include <chrono>

#include "Game.h"
#include "Pause.h"

class MainLoop {
 public:
  // Made as the timer starts: the reports count the seconds from here.
  MainLoop();
  // Passes until the game quits or the display is lost.
  void Run(Game& game);
  // The report of the whole run, where SUBWAVE_STATS asks for it.
  void PrintFinalStats(const Game& game) const;

 private:
  double Seconds() const;
  void PrintStats(const Game& game) const;

  std::chrono::steady_clock::time_point start;
  // SUBWAVE_STATS set, and how often it reports while the game runs (0: only at the end).
  bool stats;
  double every;
  double nextStats;
  long passes = 0;
  // When the passes began to have nothing to do, or -1.
  double idleFrom = -1;
  // When the paused picture is drawn once more, or -1.
  double againAt = -1;
  Pause pause;
};
