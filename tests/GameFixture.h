// A game started the way the program starts it, in a real window, with the
// key array and the tick counter in the test's hands.
#pragma once

#include <allegro.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include "Controls.h"
#include "Frame.h"
#include "Loading.h"
#include "Loop.h"

// While it lives, retraces come every 200 us instead of 70 times a second,
// counted as the library's timer thread counts them, so that frames, which
// each wait for a retrace, follow each other at the pace of the test.
class FastRetraces {
 public:
  FastRetraces()
      : thread([this] {
          while (!stop) {
            ++retrace_count;
            if (retrace_proc) retrace_proc();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
          }
        }) {}
  ~FastRetraces() {
    stop = true;
    thread.join();
  }

 private:
  std::atomic<bool> stop{false};
  std::thread thread;
};

class GameTest : public ::testing::Test {
 protected:
  // One window for the whole test program, as the game has one System.
  static void SetUpTestSuite() {
    if (!system) system = new System;
    // Presses counted as the game counts them, from the events Hold and
    // Release send as the library would.
    if (!system->Failure()) CountKeyPresses();
  }

  void SetUp() override {
    ASSERT_EQ(system->Failure(), nullptr) << "is DISPLAY set?";
    ReleaseAllKeys();
    counter = 0;
    std::srand(seed);
    game = std::make_unique<Game>(*system);
    ASSERT_EQ(StartUp(*game), "") << "the tests run in the data directory";
  }

  void TearDown() override {
    ShutDown(*game);
    ReleaseAllKeys();
    counter = 0;
  }

  // As the library does: the key array, then the key callback if there is one.
  static void ReleaseAllKeys() {
    for (int k = 0; k < KEY_MAX; ++k)
      if (key[k]) Release(k);
  }
  static void Hold(int k) {
    key[k] = 1;
    if (keyboard_lowlevel_callback) keyboard_lowlevel_callback(k);
  }
  static void Release(int k) {
    key[k] = 0;
    if (keyboard_lowlevel_callback) keyboard_lowlevel_callback(k | 0x80);
  }
  // Holds or releases the key, sending an event only where it changes.
  static void Set(int k, bool down) {
    if (down != (key[k] != 0)) down ? Hold(k) : Release(k);
  }

  // Runs n ticks as the loop would, with the counter showing them due.
  void Ticks(int n) {
    for (int i = 0; i < n; ++i) {
      counter = 1;
      PlayTick(*game);
    }
  }

  // Makes every enemy leave the playfield's neighbourhood, so a test can
  // place the ones it needs.
  void ParkEnemiesFarAway() {
    for (Hobo& enemy : game->enemies) enemy.Place(100000, 10000);
  }

  int Pixel(int x, int y) const { return getpixel(game->buffer, x, y); }

  static constexpr unsigned seed = 12345;
  static System* system;
  std::unique_ptr<Game> game;
};

inline System* GameTest::system = nullptr;
