// Shots, rammings, the score, the player's return and the end of the game.
#include "GameFixture.h"

namespace {

class CombatTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    ParkEnemiesFarAway();
  }

  // Ticks until the shot is in flight again after the current one; returns
  // how many ticks that took.
  int TicksUntilNextShot() {
    int ticks = 0;
    while (game->bullet.Exists() && ticks < 1000) {
      Ticks(1);
      ++ticks;
    }
    while (!game->bullet.Exists() && ticks < 1000) {
      Ticks(1);
      ++ticks;
    }
    return ticks;
  }

  // An enemy standing in the way of a shot from the start position, hit on
  // the shot's next move.
  void PlaceInTheLineOfFire(int i, float x = 100) { game->enemies[i].Place(x, 150); }

  // An enemy that the player at its start position runs into in the next tick.
  void PlaceOnThePlayer(int i) { game->enemies[i].Place(30, 170); }

  // Pixels of the text drawn by the library's font in yellow at (x, y), left
  // aligned or centred, that the frame does not match.
  int TextMismatches(const char* text, int x, int y, bool centred) {
    BITMAP* ref = create_bitmap(480, 360);
    clear_bitmap(ref);
    int yellow = makecol(255, 255, 0);
    if (centred)
      textout_centre_ex(ref, font, text, x, y, yellow, -1);
    else
      textout_ex(ref, font, text, x, y, yellow, -1);
    int mismatches = 0;
    for (int py = 0; py < 360; ++py)
      for (int px = 0; px < 480; ++px)
        mismatches += (getpixel(ref, px, py) == yellow) != (Pixel(px, py) == yellow);
    destroy_bitmap(ref);
    return mismatches;
  }
};

TEST_F(CombatTest, HoldingFireGivesAStreamOfSingleShots) {
  Hold(KEY_SPACE);
  Ticks(1);
  ASSERT_TRUE(game->bullet.Exists());
  EXPECT_EQ(game->bullet.X(), 78.0f);
  EXPECT_EQ(game->bullet.Y(), 190.0f);
  // The shot's 82nd move takes it past 480; the next leaves one tick later.
  EXPECT_EQ(TicksUntilNextShot(), 82);
  EXPECT_EQ(game->bullet.X(), 78.0f);
}

TEST_F(CombatTest, RightCtrlFiresToo) {
  Hold(KEY_RCONTROL);
  Ticks(1);
  EXPECT_TRUE(game->bullet.Exists());
}

TEST_F(CombatTest, FiringWithAShotInFlightDoesNotReplaceIt) {
  Hold(KEY_SPACE);
  Ticks(1);
  game->player.Place(200, 100);
  Ticks(1);
  EXPECT_EQ(game->bullet.X(), 83.0f);
  EXPECT_EQ(game->bullet.Y(), 190.0f);
}

TEST_F(CombatTest, ADestroyedPlayerCannotFire) {
  game->player.BlowUp(game->gameTime);
  Hold(KEY_SPACE);
  Ticks(1);
  EXPECT_FALSE(game->bullet.Exists());
}

TEST_F(CombatTest, AShotDestroysOnlyTheLowestLiveEnemyItMeets) {
  PlaceInTheLineOfFire(2);
  game->enemies[2].BlowUp(game->gameTime);
  PlaceInTheLineOfFire(5);
  PlaceInTheLineOfFire(9);
  Hold(KEY_SPACE);
  Ticks(8);
  EXPECT_TRUE(game->enemies[9].Exists());
  EXPECT_FALSE(game->enemies[5].Exists());
  EXPECT_EQ(game->score, 1);
  EXPECT_EQ(game->enemies[5].TimeOfDeath(), 4)
      << "hit on the 5th tick, stamped before the clock advanced";
}

TEST_F(CombatTest, AHitAndARammingInOneTickLeaveTheScoreAsItWas) {
  Hold(KEY_SPACE);
  Ticks(1);
  Release(KEY_SPACE);
  // Next tick the shot moves to 83 and meets enemy 0; enemy 1 meets the player.
  game->enemies[0].Place(86, 150);
  PlaceOnThePlayer(1);
  Ticks(1);
  EXPECT_FALSE(game->enemies[0].Exists());
  EXPECT_FALSE(game->enemies[1].Exists());
  EXPECT_FALSE(game->player.Exists());
  EXPECT_EQ(game->score, 0);
}

TEST_F(CombatTest, RammingAtZeroGivesMinusOneOnScreen) {
  PlaceOnThePlayer(0);
  Ticks(1);
  EXPECT_FALSE(game->player.Exists());
  EXPECT_FALSE(game->enemies[0].Exists());
  EXPECT_EQ(game->score, -1);
  ComposeFrame(*game);
  EXPECT_EQ(TextMismatches("Score: -1", 0, 0, false), 0);
}

TEST_F(CombatTest, ThePlayerRammedOnceCannotRamASecondEnemyInTheSameTick) {
  PlaceOnThePlayer(0);
  PlaceOnThePlayer(1);
  Ticks(1);
  EXPECT_EQ(game->score, -1);
  EXPECT_TRUE(game->enemies[1].Exists());
}

TEST_F(CombatTest, ThePlayerReturnsWhenTheClockReachesItsTimeOfDeathPlusFifty) {
  Ticks(10);
  PlaceOnThePlayer(0);
  game->player.SetSpeed(1, 1);
  Ticks(1);
  ASSERT_FALSE(game->player.Exists());
  EXPECT_EQ(game->player.TimeOfDeath(), 10);
  Ticks(48);
  EXPECT_FALSE(game->player.Exists());
  ComposeFrame(*game);
  Ticks(1);
  EXPECT_EQ(game->gameTime, 60.0);
  EXPECT_TRUE(game->player.Exists());
  EXPECT_EQ(game->player.X(), 16.0f);
  EXPECT_EQ(game->player.Y(), 180.0f);
  EXPECT_EQ(game->player.VX(), 0.0f);
  EXPECT_EQ(game->player.VY(), 0.0f);
}

TEST_F(CombatTest, TheRespawnAndTheRingsKeepWorkingWhereAFloatClockWouldStop) {
  // 2^24: adding one tick to a single-precision clock changes nothing there.
  game->gameTime = 16777216.0 - 5;
  PlaceOnThePlayer(0);
  Ticks(1);
  ASSERT_FALSE(game->player.Exists());
  Ticks(34);
  ComposeFrame(*game);
  EXPECT_EQ(Pixel(16 + 35, 180), makecol(255, 100, 0)) << "outer ring, 35 ticks on";
  Ticks(14);
  EXPECT_FALSE(game->player.Exists());
  Ticks(1);
  EXPECT_TRUE(game->player.Exists());
  EXPECT_EQ(game->gameTime, 16777216.0 + 45);
}

TEST_F(CombatTest, TheFrameShowsTheShotsHeadAndTrail) {
  Hold(KEY_SPACE);
  Ticks(1);
  ComposeFrame(*game);
  struct {
    int left;
    int colour;
  } squares[] = {
      {53, makecol(64, 42, 42)}, {68, makecol(124, 64, 64)}, {78, makecol(246, 154, 154)}};
  for (const auto& s : squares)
    for (int y = 190; y <= 193; ++y)
      for (int x = s.left; x <= s.left + 3; ++x) EXPECT_EQ(Pixel(x, y), s.colour) << x << "," << y;
  EXPECT_NE(Pixel(57, 191), makecol(64, 42, 42));
  EXPECT_NE(Pixel(82, 191), makecol(246, 154, 154));
}

// The end, from the real start of the wave: ticks as fast as they run.
class EndTest : public GameTest {
 protected:
  int TicksUntilTheEnd() {
    int tick = 0;
    while (!game->theEnd && tick < 40000) {
      Ticks(1);
      ++tick;
    }
    return tick;
  }
};

TEST_F(EndTest, WithoutEnterTheEndComesInTick31474) { EXPECT_EQ(TicksUntilTheEnd(), 31474); }

TEST_F(EndTest, WithEnterHeldTheEndComesInTick2519) {
  Hold(KEY_ENTER);
  EXPECT_EQ(TicksUntilTheEnd(), 2519);
  EXPECT_EQ(game->enemies[subscriberAmt - 1].X(), -470.0f);
}

TEST_F(CombatTest, AfterTheEndTheTextIsCentredAndTheCornerScoreIsGone) {
  game->score = 7;
  game->theEnd = true;
  ComposeFrame(*game);
  // Only the two centred lines, on (240, 170) and (240, 190).
  BITMAP* ref = create_bitmap(480, 360);
  clear_bitmap(ref);
  int yellow = makecol(255, 255, 0);
  textout_centre_ex(ref, font, " T  H  E   E  N  D ", 240, 170, yellow, -1);
  textout_centre_ex(ref, font, "Score: 7", 240, 190, yellow, -1);
  int mismatches = 0;
  for (int y = 0; y < 360; ++y)
    for (int x = 0; x < 480; ++x)
      mismatches += (getpixel(ref, x, y) == yellow) != (Pixel(x, y) == yellow);
  destroy_bitmap(ref);
  EXPECT_EQ(mismatches, 0);
}

TEST_F(CombatTest, BeforeTheEndTheScoreStandsInTheCorner) {
  game->score = 12;
  ComposeFrame(*game);
  EXPECT_EQ(TextMismatches("Score: 12", 0, 0, false), 0);
}

}  // namespace
