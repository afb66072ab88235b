// The game state that main owns for the whole run, and the steps over it:
// start-up, one tick, one frame, one pass of the main loop, shutdown.
#pragma once

#include <atomic>
#include <string>

#include "Bullet.h"
#include "Hobo.h"
#include "Roster.h"
#include "System.h"

struct BITMAP;
struct MIDI;
struct SAMPLE;

// Ticks due and not yet run: the timer thread adds them, the main loop runs them.
extern std::atomic<int> counter;
// The timer's callback, 90 times a second.
void IncrementCounter();

// Logic ticks per second.
constexpr int ticksPerSecond = 90;
// A pass runs at most this many ticks before it draws a frame; the rest carry
// over, so a machine too slow for the game still shows frames and still quits.
constexpr int maxTicksPerPass = 2 * ticksPerSecond;
// Ticks from the player's destruction to its return.
constexpr int respawnTicks = 50;

struct Game {
  explicit Game(System& sys) : system(sys) {}
  Game(const Game&) = delete;
  Game& operator=(const Game&) = delete;

  System& system;
  bool quit = false;
  BITMAP* buffer = nullptr;
  BITMAP* subscriberSheet = nullptr;
  BITMAP* playerImage = nullptr;
  BITMAP* backgroundImage = nullptr;
  MIDI* music = nullptr;
  SAMPLE* shotSound = nullptr;
  SAMPLE* explosionSound = nullptr;
  int score = 0;
  // Ticks run so far. Whole numbers up to 2^53 are exact here, so the clock
  // never stops and the player always comes back.
  double gameTime = 0.0;
  Hobo enemies[subscriberAmt];
  Hobo player;
  Bullet bullet;
  bool theEnd = false;
  // The camera offset; the background starts as if the player were at the centre.
  float offsetX = 0;
  float offsetY = 0;
  // F5 acts once per press, not on every tick it is held.
  bool f5Down = false;
  // Set when no screen mode could be set any more: nothing may be drawn.
  bool screenLost = false;
};

// Everything from the quit flag to the music; returns what failed, or "".
std::string StartUp(Game& game);
// The first steps of a tick: F5, and the quit keys and requests. A paused
// pass reads them too.
void ReadWindowAndQuitKeys(Game& game);
// One logic tick.
void RunTick(Game& game);
// The picture of the game, into the back buffer, with the caption written
// over it in the middle when one is given.
void ComposeFrame(Game& game, const char* caption = nullptr);
// One frame: compose it, with its caption, and copy it to the screen.
void DrawFrame(Game& game, const char* caption = nullptr);
// The ticks that are due (at most maxTicksPerPass), then one frame.
void RunPass(Game& game);
// Releases what start-up loaded.
void ShutDown(Game& game);

// Box tests, edges included.
bool Collision(const Hobo* ship, const Bullet* bullet);
bool Collision(const Hobo* first, const Hobo* second);

// The camera offset from the player's position, and the 3 x 3 tiled background.
void UpdateOffset(float* offsetX, float* offsetY, const Hobo* player, const System* system);
void DrawBackground(BITMAP* dest, BITMAP* background, const System* system, float offsetX,
                    float offsetY);
// Whether the tiles of this background cover the whole frame at every offset
// the camera can take: the player stays inside the playfield, so the camera
// never shows past the background's edge. Only then may the frame go without
// the clear after it, as presenting does with a background it can blit.
bool BackgroundCoversEveryFrame(const BITMAP* background, const System* system);
