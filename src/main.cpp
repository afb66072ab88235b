// Subwave's entry: start the library and the game, run the main loop until the
// player quits, shut down.
#include <allegro.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "CommandLine.h"
#include "Controls.h"
#include "Desktop.h"
#include "Game.h"
#include "Loading.h"
#include "MainLoop.h"
#include "Music.h"
#include "Present.h"
#include "Recording.h"

int main(int argc, char** argv) {
  // A quit signal ends the game from the very start, the start-up included;
  // one that has to end it in haste still takes the tune's temporary index.
  InstallQuitSignals();
  DoOnHastyEnd(RemoveTemporaryPatchIndexInHaste);
  // Read before the library starts: help, the version and a wrong argument
  // open no window.
  Options options;
  if (int status = ReadCommandLine(argc, argv, options); status >= 0) return status;
  // The seed of the ships' heights: a recording keeps it, a replay sows its own.
  unsigned seed = static_cast<unsigned>(std::time(nullptr));
  // --record opens its file and --replay plays its recording through without
  // a screen before any window opens: a refusal, or all of --fast, ends here.
  if (int status = PrepareRecording(options.record, options.replay, options.fast, &seed);
      status >= 0)
    return status;
  // SUBWAVE_LIBRARY_PRESENTING=all (or a list of parts) presents frames the
  // library's own way, to compare pictures and to measure what each part saves.
  if (const char* parts = std::getenv("SUBWAVE_LIBRARY_PRESENTING"))
    LeaveToLibrary(PresentPartsNamed(parts));
  System system(options.fullscreen);
  if (system.Failure()) return Refuse(std::string("cannot start: ") + system.Failure());
  // Presses count from the moment the window shows: one made while the game
  // still loads acts in its first tick.
  CountKeyPresses();

  // The timer counts from here on purpose: the ticks that loading takes are
  // played before the first frame, so the wave is where the clock says it is.
  MainLoop loop;
  if (install_int_ex(IncrementCounter, BPS_TO_TIMER(ticksPerSecond)) != 0)
    return Refuse("cannot start: the game's clock could not be started");

  Game game(system);
  // Sown right before the ships draw their heights: the library's start-up may draw from the
  // generator too, and a replay, which has none, must find the same heights.
  std::srand(seed);
  std::string failure = StartUp(game);
  if (!failure.empty()) {
    ShutDown(game);
    return Refuse("cannot start: " + failure);
  }
  if (std::string refusal = StartRecording(game, seed); !refusal.empty()) {
    ShutDown(game);
    return Refuse(refusal);
  }

  // The player's controls, read once, as the keyboard names its keys.
  ReadControls();
  loop.Run(game);
  // The recording's last ticks and its summary, or the replay's verdict.
  const int taped = FinishRecording(game);
  // A signal from here on ends the process at once.
  BeginShutdown();
  loop.PrintFinalStats(game);
  const char* lost = DisplayLost();
  // Nobody can see a message box any more once the window is lost.
  if (lost) std::fprintf(stderr, "subwave: %s; the game has stopped\n", lost);
  // Asked to quit by a signal: after the orderly end the process dies by it,
  // so that a script that ran the game stops as it would for any program.
  const int quitBy = lost ? 0 : QuitSignal();
  // The library's shutdown can wait on a lost window or a frozen sound server: it gets half a
  // second before the process ends without it, with the same status.
  if (!game.screenLost) EndWithin(0.5, lost ? 1 : taped, quitBy);
  ShutDown(game);
  if (lost) return 1;
  if (game.screenLost)
    return Refuse("the screen mode could not be set again; the game has stopped");
  if (quitBy) {
    std::fflush(nullptr);
    allegro_exit();
    EndBySignal(quitBy);
  }
  return taped;
}
END_OF_MAIN()
