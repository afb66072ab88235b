// The game state that main owns for the whole run, and the rules over it: one
// tick, the hit tests, the camera offset.
#pragma once

#include <atomic>
#include <string>

#include "Bullet.h"
#include "Hobo.h"
#include "Input.h"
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
// The wave's drift in pixels a tick, and while Enter is held.
constexpr float driftSpeed = 0.8f;
constexpr float fastDriftSpeed = 10.0f;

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
  // Set when no screen mode could be set any more: nothing may be drawn.
  bool screenLost = false;
};

// The game's start: no score, the clock at 0, the player and then each enemy
// given its preset, each drawing its height from the random generator.
void StartGame(Game& game);

// One logic tick, the steps after the window and quit keys, on the player's
// controls as they stand for this tick.
void RunTick(Game& game, const TickInput& input);

// Box tests, edges included.
bool Collision(const Hobo* ship, const Bullet* bullet);
bool Collision(const Hobo* first, const Hobo* second);

// The camera offset from the player's position.
void UpdateOffset(float* offsetX, float* offsetY, const Hobo* player, const System* system);
