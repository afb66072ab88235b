// What one tick and one frame of the game cost: a started game in a real
// window, run in the data directory, timed by Google Benchmark.
#include <allegro.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Frame.h"
#include "Loading.h"
#include "Loop.h"
#include "Present.h"

namespace {

// One window and one started game for the whole program, as the game has.
System* window = nullptr;
Game* game = nullptr;

void ReleaseAllKeys() { std::memset(const_cast<char*>(key), 0, KEY_MAX); }

// The wave as it starts: every enemy in line and alive, the player at home.
void FreshWave() {
  std::srand(1);
  game->player.Setup(-1);
  for (int i = 0; i < subscriberAmt; ++i) game->enemies[i].Setup(i);
  game->bullet.BlowUp();
  game->gameTime = 0;
  game->score = 0;
  game->theEnd = false;
  counter = 0;
}

// Ticks of a wave in play; before the first enemy reaches the player the wave
// starts again, so every tick moves and tests all 102 enemies.
void Tick(benchmark::State& state, bool playing) {
  ReleaseAllKeys();
  if (playing) {
    key[KEY_SPACE] = 1;
    key[KEY_UP] = 1;
  }
  FreshWave();
  int ticks = 0;
  for (auto _ : state) {
    PlayTick(*game);
    if (++ticks == 400) {
      state.PauseTiming();
      FreshWave();
      ticks = 0;
      state.ResumeTiming();
    }
  }
  ReleaseAllKeys();
  benchmark::DoNotOptimize(game->score);
}

void BM_TickDrifting(benchmark::State& state) { Tick(state, false); }
BENCHMARK(BM_TickDrifting);

// Fire and steering held: the shot flies and the ship moves every tick.
void BM_TickFiringAndSteering(benchmark::State& state) { Tick(state, true); }
BENCHMARK(BM_TickFiringAndSteering);

// One frame into the back buffer, with the first two enemies and their
// labels on screen.
void BM_ComposeFrame(benchmark::State& state) {
  ReleaseAllKeys();
  FreshWave();
  for (int i = 0; i < 400; ++i) PlayTick(*game);
  for (auto _ : state) ComposeFrame(*game);
  benchmark::DoNotOptimize(game->buffer->line[0][0]);
}
BENCHMARK(BM_ComposeFrame)->Unit(benchmark::kMicrosecond);

// The copy of one composed frame to the screen: the game's own way (0), the
// library's (1), and the game's own with the X server's scaling left out (2):
// in the window, and full screen, which on a 1920 x 1080 screen shows it three
// times as large. The wait for the retrace is left out (the display's pace, not
// ours); so is the server's own work, which goes on after the call returns.
void Present(benchmark::State& state, bool fullScreen) {
  int way = static_cast<int>(state.range(0));
  bool library = way == 1;
  // The same frame every time: the whole of it is presented, not its changes.
  LeaveToLibrary(library    ? unsigned(presentConversion | presentServer | presentChanges)
                 : way == 2 ? unsigned(presentServer | presentChanges)
                            : unsigned(presentChanges));
  if (fullScreen != window->Fullscreen()) window->ToggleFullscreen();
  PreparePresenting(window->Scrw(), window->Scrh());
  if (library != !(PresentPartsInUse() & (presentConversion | presentServer))) {
    state.SkipWithError("the game's own presenting does not hold on this screen");
    return;
  }
  ReleaseAllKeys();
  FreshWave();
  for (int i = 0; i < 400; ++i) PlayTick(*game);
  ComposeFrame(*game);
  for (auto _ : state) {
    acquire_screen();
    PresentFrame(game->buffer);
    release_screen();
  }
  Placement at = FramePlacement();
  const char* name = library ? "library" : PresentPartsInUse() & presentServer ? "server" : "own";
  state.SetLabel(std::string(name) + ", " + std::to_string(480 * at.scale) + " x " +
                 std::to_string(360 * at.scale) + " on " + std::to_string(SCREEN_W) + " x " +
                 std::to_string(SCREEN_H));
  LeaveToLibrary(0);
  if (window->Fullscreen()) window->ToggleFullscreen();
}

void BM_PresentFrame(benchmark::State& state) { Present(state, false); }
BENCHMARK(BM_PresentFrame)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_PresentFullScreenFrame(benchmark::State& state) { Present(state, true); }
BENCHMARK(BM_PresentFullScreenFrame)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  window = new System;
  if (window->Failure()) {
    std::fprintf(stderr, "subwave_bench: %s\n", window->Failure());
    return 1;
  }
  game = new Game(*window);
  std::string failure = StartUp(*game);
  if (!failure.empty()) {
    std::fprintf(stderr, "subwave_bench: run it in the data directory: %s\n", failure.c_str());
    return 1;
  }
  // The music would only add the synth's timer work to the figures.
  stop_midi();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  ShutDown(*game);
  return 0;
}
