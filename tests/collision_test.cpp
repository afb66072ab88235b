// The two hit tests, shot against ship and ship against ship, at their edges:
// closed boxes, and the far edge summed in single precision for the first
// and third comparisons but exactly for the second and fourth.
#include <gtest/gtest.h>

#include <cmath>

#include "Bullet.h"
#include "Game.h"
#include "Hobo.h"

namespace {

constexpr int playerPreset = -1;  // 47 x 21
constexpr int enemyPreset = 0;    // 88 x 88

float Up(float v) { return std::nextafter(v, INFINITY); }
float Down(float v) { return std::nextafter(v, -INFINITY); }

// Shoot puts the shot 10 pixels beyond the shooter's right edge and half its
// height down: a shooter of width -10 and height 0 puts it exactly at (x, y).
void PutAt(Bullet& bullet, float x, float y) { bullet.Shoot(x, y, -10, 0); }

// Whole numbers from 2^24 on are 2 apart in single precision, so a sum with
// an odd width rounds to an even neighbour (ties to even):
//   2^24 + 3 = 16777219 -> 16777220, 2^24 + 47 = 16777263 -> 16777264,
//   16777218 + 21 = 16777239 -> 16777240.
constexpr float big = 16777216.0f;

struct ShotCase {
  const char* what;
  float shipX, shipY;  // the player's 47 x 21 ship
  float shotX, shotY;  // the 3 x 3 shot
  bool hit;
};

TEST(CollisionShot, TouchingHitsAndOneFloatStepApartMisses) {
  const ShotCase cases[] = {
      {"overlapping", 100, 100, 120, 110, true},
      // 1: the shot's right edge on the ship's left edge.
      {"1 touching", 100, 100, 97, 110, true},
      {"1 apart", 100, 100, Down(97), 110, false},
      // 2: the ship's right edge on the shot's left edge.
      {"2 touching", 100, 100, 147, 110, true},
      {"2 apart", 100, 100, Up(147), 110, false},
      // 3: the shot's bottom edge on the ship's top edge.
      {"3 touching", 100, 100, 120, 97, true},
      {"3 apart", 100, 100, 120, Down(97), false},
      // 4: the ship's bottom edge on the shot's top edge.
      {"4 touching", 100, 100, 120, 121, true},
      {"4 apart", 100, 100, 120, Up(121), false},
      {"corners touching", 100, 100, 147, 121, true},
  };
  for (const ShotCase& c : cases) {
    SCOPED_TRACE(c.what);
    Hobo ship(playerPreset);
    ship.Place(c.shipX, c.shipY);
    Bullet shot;
    PutAt(shot, c.shotX, c.shotY);
    EXPECT_EQ(Collision(&ship, &shot), c.hit);
  }
}

TEST(CollisionShot, FirstAndThirdSumInFloatSecondAndFourthExactly) {
  const ShotCase cases[] = {
      // The shot's right edge rounds up onto the ship; exactly it is 1 short.
      {"1 float sum reaches", 16777220, 100, big, 100, true},
      // The ship's right edge is exactly 16777263; in float it would reach.
      {"2 exact sum falls short", big, 100, 16777264, 100, false},
      {"3 float sum reaches", 100, 16777220, 100, big, true},
      {"4 exact sum falls short", 100, 16777218, 100, 16777240, false},
  };
  for (const ShotCase& c : cases) {
    SCOPED_TRACE(c.what);
    Hobo ship(playerPreset);
    ship.Place(c.shipX, c.shipY);
    Bullet shot;
    PutAt(shot, c.shotX, c.shotY);
    ASSERT_EQ(ship.X(), c.shipX);
    ASSERT_EQ(shot.X(), c.shotX);
    ASSERT_EQ(shot.Y(), c.shotY);
    EXPECT_EQ(Collision(&ship, &shot), c.hit);
  }
}

TEST(CollisionShot, IgnoresWhetherEitherIsAlive) {
  Hobo ship(enemyPreset);
  ship.Place(100, 100);
  ship.BlowUp(1);
  Bullet shot;
  PutAt(shot, 120, 120);
  shot.BlowUp();
  EXPECT_TRUE(Collision(&ship, &shot));
}

struct RamCase {
  const char* what;
  int firstPreset;
  float firstX, firstY;
  int secondPreset;
  float secondX, secondY;
  bool hit;
};

TEST(CollisionShips, TouchingHitsAndOneFloatStepApartMisses) {
  // As the game calls it: the player (47 x 21) first, an enemy (88 x 88) second.
  const int p = playerPreset;
  const int e = enemyPreset;
  const RamCase cases[] = {
      {"overlapping", p, 120, 120, e, 100, 100, true},
      // 1: the player's right edge on the enemy's left edge.
      {"1 touching", p, 100, 120, e, 147, 100, true},
      {"1 apart", p, 100, 120, e, Up(147), 100, false},
      // 2: the enemy's right edge on the player's left edge.
      {"2 touching", p, 188, 120, e, 100, 100, true},
      {"2 apart", p, Up(188), 120, e, 100, 100, false},
      // 3: the player's bottom edge on the enemy's top edge.
      {"3 touching", p, 120, 100, e, 100, 121, true},
      {"3 apart", p, 120, 100, e, 100, Up(121), false},
      // 4: the enemy's bottom edge on the player's top edge.
      {"4 touching", p, 120, 188, e, 100, 100, true},
      {"4 apart", p, 120, Up(188), e, 100, 100, false},
  };
  for (const RamCase& c : cases) {
    SCOPED_TRACE(c.what);
    Hobo first(c.firstPreset);
    first.Place(c.firstX, c.firstY);
    Hobo second(c.secondPreset);
    second.Place(c.secondX, c.secondY);
    EXPECT_EQ(Collision(&first, &second), c.hit);
  }
}

TEST(CollisionShips, FirstAndThirdSumInFloatSecondAndFourthExactly) {
  // Two 47 x 21 ships, so that the same sums decide on either side.
  const int p = playerPreset;
  const RamCase cases[] = {
      {"1 float sum reaches", p, big, 100, p, 16777264, 100, true},
      {"2 exact sum falls short", p, 16777264, 100, p, big, 100, false},
      {"3 float sum reaches", p, 100, 16777218, p, 100, 16777240, true},
      {"4 exact sum falls short", p, 100, 16777240, p, 100, 16777218, false},
  };
  for (const RamCase& c : cases) {
    SCOPED_TRACE(c.what);
    Hobo first(c.firstPreset);
    first.Place(c.firstX, c.firstY);
    Hobo second(c.secondPreset);
    second.Place(c.secondX, c.secondY);
    ASSERT_EQ(first.Y(), c.firstY);
    ASSERT_EQ(second.Y(), c.secondY);
    EXPECT_EQ(Collision(&first, &second), c.hit);
  }
}

}  // namespace
