// What one tick and one frame of the game cost: a started game in a real
// window, run in the data directory, timed by Google Benchmark.
#include <allegro.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Game.h"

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
    RunTick(*game);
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
  for (int i = 0; i < 400; ++i) RunTick(*game);
  for (auto _ : state) ComposeFrame(*game);
  benchmark::DoNotOptimize(game->buffer->line[0][0]);
}
BENCHMARK(BM_ComposeFrame)->Unit(benchmark::kMicrosecond);

// The copy of the back buffer to the window, which DrawFrame adds to the
// composing; vsync's wait is left out (the X server's pace, not ours).
void BM_BlitToScreen(benchmark::State& state) {
  for (auto _ : state) {
    acquire_screen();
    blit(game->buffer, screen, 0, 0, 0, 0, window->Scrw(), window->Scrh());
    release_screen();
  }
}
BENCHMARK(BM_BlitToScreen)->Unit(benchmark::kMicrosecond);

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
