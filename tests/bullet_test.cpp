// The player's shot: where it leaves, how far it flies, when it ends, and
// its head and trail drawn into a real 16-bit memory bitmap.
#include "Bullet.h"

#include <gtest/gtest.h>

#include "headless.h"

namespace {

// Shoot puts the shot 10 pixels beyond the shooter's right edge and half its
// height down: a shooter of width -10 and height 0 puts it exactly at (x, y).
void PutAt(Bullet& bullet, float x, float y) { bullet.Shoot(x, y, -10, 0); }

TEST(BulletShoot, LeavesTenPixelsBeyondTheShipLevelWithItsMiddle) {
  const struct {
    float x, y;
    int w, h;
    float startX, startY;
  } cases[] = {
      {16, 180, 47, 21, 73, 190},  // the player: 21 halves to 10, not 10.5
      {16.25f, 180.75f, 47, 21, 73.25f, 190.75f},
      {100, 50, 88, 88, 198, 94},
      // One rounding of the whole sum: 2^24 + 57 -> 16777272; rounding
      // 2^24 + 47 first would give 16777274.
      {16777216, 0, 47, 21, 16777272, 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x << ", " << c.y);
    Bullet bullet;
    EXPECT_FALSE(bullet.Exists());
    bullet.Shoot(c.x, c.y, c.w, c.h);
    EXPECT_TRUE(bullet.Exists());
    EXPECT_EQ(bullet.X(), c.startX);
    EXPECT_EQ(bullet.Y(), c.startY);
    EXPECT_EQ(bullet.W(), 3);
    EXPECT_EQ(bullet.H(), 3);
  }
}

TEST(BulletMove, FliesFivePixelsATickUntilItPasses480) {
  const struct {
    const char* what;
    float x;
    int moves;  // the move that ends the flight
    float lastInFlight;
  } cases[] = {
      {"the player's shot from (16, 180)", 73, 82, 478},
      {"exactly 480 still flies", 475, 2, 480},
      {"just past 475", 475.25f, 1, 475.25f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Bullet bullet;
    PutAt(bullet, c.x, 190);
    for (int i = 1; i < c.moves; ++i) {
      bullet.Move();
      ASSERT_TRUE(bullet.Exists()) << "move " << i;
    }
    EXPECT_EQ(bullet.X(), c.lastInFlight);
    bullet.Move();
    EXPECT_FALSE(bullet.Exists());
    EXPECT_EQ(bullet.X(), c.lastInFlight + 5);
    EXPECT_EQ(bullet.Y(), 190.0f);
  }
}

TEST(BulletState, BlowUpEndsAFlightAndShootRestartsOne) {
  Bullet bullet;
  bullet.BlowUp();
  EXPECT_FALSE(bullet.Exists());

  bullet.Shoot(16, 180, 47, 21);
  bullet.Move();
  bullet.BlowUp();
  EXPECT_FALSE(bullet.Exists());

  // A new shot while one is in flight starts over from the new shooter.
  bullet.Shoot(16, 180, 47, 21);
  for (int i = 0; i < 10; ++i) bullet.Move();
  bullet.Shoot(200, 20, 47, 21);
  EXPECT_TRUE(bullet.Exists());
  EXPECT_EQ(bullet.X(), 257.0f);
  EXPECT_EQ(bullet.Y(), 30.0f);
}

struct Square {
  int left, right;  // columns, both included
};

TEST(BulletDraw, AHeadAndTwoDarkerSquaresTrailingIt) {
  const struct {
    const char* what;
    float x, y;
    Square far, near, head;
    int top, bottom;
  } cases[] = {
      // The player's shot after the move of the tick it was fired in.
      {"player's first frame", 78, 190, {53, 56}, {68, 71}, {78, 81}, 190, 193},
      {"fractional", 78.7f, 40.6f, {53, 56}, {68, 71}, {78, 81}, 40, 43},
      // The far trail's right edge at -0.5 lands on column 0.
      {"far trail at the left edge", 21.5f, 0.5f, {-3, 0}, {11, 14}, {21, 24}, 0, 3},
      // Past the 480-pixel buffer the head is clipped, the trail still shows.
      {"head off the buffer", 480, 100, {455, 458}, {470, 473}, {480, 483}, 100, 103},
  };
  const int black = makecol(0, 0, 0);
  const int farColour = makecol(64, 42, 42);
  const int nearColour = makecol(124, 64, 64);
  const int headColour = makecol(246, 154, 154);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Bitmap dest = MakeBitmap(480, 360, black);
    Bullet bullet;
    PutAt(bullet, c.x, c.y);
    bullet.Draw(dest.get());
    // Every pixel around the shot, gaps included.
    for (int y = c.top - 2; y <= c.bottom + 2; ++y)
      for (int x = c.far.left - 2; x <= c.head.right + 2; ++x) {
        if (x < 0 || y < 0 || x >= 480) continue;
        int want = black;
        if (y >= c.top && y <= c.bottom) {
          if (x >= c.far.left && x <= c.far.right) want = farColour;
          if (x >= c.near.left && x <= c.near.right) want = nearColour;
          if (x >= c.head.left && x <= c.head.right) want = headColour;
        }
        ASSERT_EQ(getpixel(dest.get(), x, y), want) << "(" << x << ", " << y << ")";
      }
  }
}

}  // namespace
