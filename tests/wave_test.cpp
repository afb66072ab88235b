// The enemy wave: its start, its drift under the Enter key, and its picture.
#include <cstdlib>

#include "GameFixture.h"

namespace {

// Tests that use the real game state from GameTest; the ones that look at pixels sit on
// WaveFrameTest below.
class WaveTest : public GameTest {};

// Whole numbers of this size are exact in a float, so plain equality works. Enemy 101 starts at
// 480 + 24240 = 24720 and stands at -470 after 2519 ticks.
TEST_F(WaveTest, WithEnterHeldEveryEnemyDriftsExactlyTenPixelsATick) {
  Hold(KEY_ENTER);
  int done = 0;
  for (int n : {1, 50, 2519}) {
    // n is a running total, so only the difference is played: 1, then 49, then 2469 ticks.
    Ticks(n - done);
    done = n;
    for (int i : {0, 1, 57, 101})
      EXPECT_EQ(game->enemies[i].X(), 480.0f + 240 * i - 10 * n) << "enemy " << i << " tick " << n;
  }
}

TEST_F(WaveTest, TheLastEnemyCrossesTheLeftEdgeOnTheTickSinglePrecisionGives) {
  int tick = 0;
  // The cap ends the loop if the wave stops moving, so the test fails instead of hanging.
  while (game->enemies[subscriberAmt - 1].X() >= 0 && tick < 40000) {
    Ticks(1);
    ++tick;
  }
  // Each subtraction of 0.8f rounds to a float, and the errors add up over the run. From 24720,
  // exact steps of 0.8 would need 30901 ticks, so moving the sum to double or to a single
  // multiplication changes this count.
  EXPECT_EQ(tick, 30894);
}

TEST_F(WaveTest, TheDriftFollowsTheEnterKeyInTheSameTick) {
  float x = game->enemies[3].X();
  Hold(KEY_ENTER);
  Ticks(1);
  EXPECT_EQ(game->enemies[3].X(), x - 10);
  Release(KEY_ENTER);
  Ticks(1);
  // The subtractions are made one after the other, as the game makes them, so that both sides
  // round alike.
  EXPECT_EQ(game->enemies[3].X(), (x - 10) - 0.8f);
}

TEST_F(WaveTest, DestroyedEnemiesShareTheSpeedAndKeepDrifting) {
  game->enemies[7].BlowUp(game->gameTime);
  float x = game->enemies[7].X();
  Hold(KEY_ENTER);
  Ticks(1);
  for (const Hobo& enemy : game->enemies) EXPECT_EQ(enemy.MaxVelocity(), 10.0f);
  EXPECT_EQ(game->enemies[7].X(), x - 10);
}

TEST_F(WaveTest, HeightsFollowTheSeedAfterThePlayersDraw) {
  // Reseeding replays the sequence the game drew from. One draw goes to the player and then one to
  // each enemy in index order, so an extra rand() call during setup would shift every height. The
  // range is 15 to 286.
  std::srand(seed);
  std::rand();  // the player's
  for (int i = 0; i < subscriberAmt; ++i)
    EXPECT_EQ(game->enemies[i].Y(), static_cast<float>(std::rand() % 272 + 15)) << "enemy " << i;
}

// Enemies drawn from a sheet of solid cells, over a black background.
class WaveFrameTest : public GameTest {
 protected:
  void SetUp() override {
    // The base class comes first because the lines below need its game object.
    GameTest::SetUp();
    sheet = create_bitmap(880, 616);
    for (int r = 0; r < sheetRows; ++r)
      for (int c = 0; c < sheetColumns; ++c)
        rectfill(sheet, c * 88, r * 88, c * 88 + 87, r * 88 + 87, CellColour(c, r));
    black = create_bitmap(480, 360);
    clear_to_color(black, makecol(0, 0, 1));
    // After the swaps the game draws from the test's bitmaps while these two members hold the
    // game's own.
    std::swap(game->subscriberSheet, sheet);
    std::swap(game->backgroundImage, black);
    ParkEnemiesFarAway();
    game->player.Place(5, 330);
  }
  void TearDown() override {
    // Swapping back first gives the game its own bitmaps again, so the two destroyed below are the
    // ones made in SetUp.
    std::swap(game->subscriberSheet, sheet);
    std::swap(game->backgroundImage, black);
    destroy_bitmap(sheet);
    destroy_bitmap(black);
    GameTest::TearDown();
  }
  // Red grows with the column and green with the row, so a single pixel tells which cell it came
  // from.
  static int CellColour(int c, int r) { return makecol(40 + c * 20, 40 + r * 30, 200); }

  // White pixels of a handle drawn centred at (cx, top) in the frame, against
  // the same handle drawn by the library's font alone.
  int LabelMismatches(const char* handle, int cx, int top) {
    BITMAP* ref = create_bitmap(480, 360);
    clear_bitmap(ref);
    int white = makecol(255, 255, 255);
    textout_centre_ex(ref, font, handle, cx, top, white, -1);
    int mismatches = 0;
    for (int y = top; y < top + text_height(font); ++y)
      for (int x = 0; x < 480; ++x)
        mismatches += (getpixel(ref, x, y) == white) != (Pixel(x, y) == white);
    destroy_bitmap(ref);
    return mismatches;
  }

  BITMAP* sheet = nullptr;
  BITMAP* black = nullptr;
};

TEST_F(WaveFrameTest, EnemiesShowTheirAvatarsWithTheirHandlesAbove) {
  // The fractions are cut off, not rounded: the 88-pixel square covers 100 to 187 across and 120
  // to 207 down. The label is centred at 100 + 44 = 144 and starts 16 rows above.
  game->enemies[0].Place(100.7f, 120.2f);
  ComposeFrame(*game);
  EXPECT_EQ(Pixel(100, 120), CellColour(0, 0));
  EXPECT_EQ(Pixel(187, 207), CellColour(0, 0));
  EXPECT_NE(Pixel(99, 120), CellColour(0, 0));
  EXPECT_NE(Pixel(188, 120), CellColour(0, 0));
  EXPECT_EQ(LabelMismatches(roster[0].handle, 144, 104), 0);
}

TEST_F(WaveFrameTest, HigherIndexesAreDrawnOverLowerOnes) {
  game->enemies[3].Place(100, 100);
  game->enemies[4].Place(150, 100);
  ComposeFrame(*game);
  // Enemy 3 covers columns 100 to 187 and enemy 4 columns 150 to 237, so column 140 belongs to 3
  // alone and column 160 to both.
  EXPECT_EQ(Pixel(140, 150), CellColour(3, 0));
  EXPECT_EQ(Pixel(160, 150), CellColour(4, 0));
}

TEST_F(WaveFrameTest, DestroyedEnemiesDrawNothing) {
  game->enemies[3].Place(100, 100);
  game->enemies[3].BlowUp(game->gameTime);
  ComposeFrame(*game);
  EXPECT_EQ(Pixel(140, 150), makecol(0, 0, 1));
  EXPECT_NE(Pixel(140, 150), CellColour(3, 0));
  EXPECT_EQ(LabelMismatches("", 144, 84), 0);
}

}  // namespace
