// The ship presets: the player's row, the 102 enemy rows (handles, avatar
// cells, start line), the random start heights, and rows outside the roster.
#include "Roster.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "Hobo.h"

namespace {

constexpr int playerPreset = -1;
// The bottom-right cell of the table below: column 9 and row 6 of 88-pixel cells give 9 * 88 = 792
// and 6 * 88 = 528.
constexpr int defaultX = 792;
constexpr int defaultY = 528;
// Compared with EXPECT_EQ, so the ship's value must be this exact float, not merely near 0.8.
constexpr float enemySpeed = 0.800000011920929f;

// Which enemy wears each cell of the sheet, by sheet row and column; -1: no one.
// The bottom-right cell is the common one.
constexpr int cells[7][10] = {
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9},
    {11, 15, -1, 17, 18, 19, 20, 21, 24, 25},
    {28, 29, 30, 33, 35, 36, 39, 40, 42, 43},
    {44, 45, 46, 47, 49, 50, 51, 52, 53, 54},
    {56, 57, 58, 60, 62, 63, 64, 71, 72, 73},
    {74, 75, 76, 77, 79, 82, 86, 89, 90, 92},
    {-1, 95, 23, 14, 99, 101, -1, -1, -1, -1},
};

// The enemies without a picture of their own.
const std::set<int> commonCell = {10, 12, 13, 16, 22, 26, 27, 31, 32, 34, 37, 38, 41,
                                  48, 55, 59, 61, 65, 66, 67, 68, 69, 70, 78, 80, 81,
                                  83, 84, 85, 87, 88, 91, 93, 94, 96, 97, 98, 100};

// Inverts the cell table into a pixel position per enemy, then sets up each row and compares. The
// counts and the either-or check together prove that the table and the common set split the roster
// with no row left out or claimed twice.
TEST(Roster, EveryEnemyWearsItsCellAtItsPlaceInTheLine) {
  // Where each row's picture is, from the sheet's layout.
  int cellX[subscriberAmt];
  int cellY[subscriberAmt];
  int placed = 0;
  // -1 means no cell yet. The duplicate check and the own-or-common check below both rely on it,
  // since a real position is never negative.
  for (int i = 0; i < subscriberAmt; ++i) cellX[i] = cellY[i] = -1;
  for (int r = 0; r < 7; ++r)
    for (int c = 0; c < 10; ++c)
      if (int row = cells[r][c]; row >= 0) {
        ASSERT_EQ(cellX[row], -1) << "row " << row << " has two cells";
        // Row 14 stands at sheet row 6, column 3, so it gets x = 3 * 88 = 264 and y = 6 * 88 =
        // 528.
        cellX[row] = c * 88;
        cellY[row] = r * 88;
        ++placed;
      }
  // 64 rows with their own cell and 38 with the common one make the 102 of the roster.
  ASSERT_EQ(placed, 64);
  ASSERT_EQ(commonCell.size(), 38u);

  for (int i = 0; i < subscriberAmt; ++i) {
    SCOPED_TRACE(::testing::Message() << "row " << i);
    const bool common = commonCell.count(i) > 0;
    ASSERT_NE(common, cellX[i] >= 0) << "a row has either its own cell or the common one";
    Hobo ship;
    ship.Setup(i);
    EXPECT_EQ(ship.SheetX(), common ? defaultX : cellX[i]);
    EXPECT_EQ(ship.SheetY(), common ? defaultY : cellY[i]);
    EXPECT_EQ(ship.W(), 88);
    EXPECT_EQ(ship.H(), 88);
    // Enemies queue 240 apart from 480 on, so row 101 starts at 480 + 24240 = 24720.
    EXPECT_EQ(ship.X(), static_cast<float>(480 + 240 * i));
    // The height is rand() % 272 + 15, so a remainder of 0 gives 15 and 271 gives 286; both ends
    // are allowed.
    EXPECT_GE(ship.Y(), 15.0f);
    EXPECT_LE(ship.Y(), 286.0f);
    EXPECT_TRUE(ship.ShowName());
    EXPECT_EQ(ship.MaxVelocity(), enemySpeed);
    EXPECT_TRUE(ship.Exists());
  }
}

// Positions written out as plain numbers, so a slip in the formulas of the test above can't hide
// here.
TEST(Roster, AFewRowsInFull) {
  const struct {
    int row;
    float x;
    int sheetX, sheetY;
  } cases[] = {
      {0, 480, 0, 0},         {10, 2880, defaultX, defaultY},
      {14, 3840, 264, 528},   {100, 24480, defaultX, defaultY},
      {101, 24720, 440, 528},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    Hobo ship;
    ship.Setup(c.row);
    EXPECT_EQ(ship.X(), c.x);
    EXPECT_EQ(ship.SheetX(), c.sheetX);
    EXPECT_EQ(ship.SheetY(), c.sheetY);
    EXPECT_EQ(ship.Name(), roster[c.row].handle);
  }
}

TEST(Roster, HandlesAreDistinctLowercaseWordsInByteOrderButTheLastThree) {
  std::string handles[subscriberAmt];
  for (int i = 0; i < subscriberAmt; ++i) {
    Hobo ship;
    ship.Setup(i);
    handles[i] = ship.Name();
  }
  std::set<std::string> seen;
  for (int i = 0; i < subscriberAmt; ++i) {
    const std::string& h = handles[i];
    SCOPED_TRACE(::testing::Message() << "row " << i << " \"" << h << "\"");
    EXPECT_GE(h.size(), 5u);
    EXPECT_LE(h.size(), 20u);
    for (char ch : h)
      EXPECT_TRUE((ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9')) << "'" << ch << "'";
    EXPECT_NE(h, "LAST ONE");
    EXPECT_TRUE(seen.insert(h).second) << "repeated";
    // Neighbours are compared up to the pair 97 and 98; strcmp puts digits before letters.
    if (i >= 1 && i <= 98) {
      EXPECT_LT(std::strcmp(handles[i - 1].c_str(), h.c_str()), 0);
    }
    // The late joiners break the order: each sorts before row 98.
    if (i >= 99) {
      EXPECT_LT(std::strcmp(h.c_str(), handles[98].c_str()), 0);
    }
  }
}

TEST(Roster, ThePlayerRowStartsAtRestAndStillDrawsAHeight) {
  // Notes the second number of the sequence, then rewinds it. If building the player takes exactly
  // one draw, the next rand() returns that number.
  std::srand(7);
  std::rand();
  const int second = std::rand();
  std::srand(7);
  Hobo player(playerPreset);
  EXPECT_EQ(std::rand(), second) << "one draw, no more";

  EXPECT_EQ(player.X(), 16.0f);
  // Fixed, whatever number was drawn.
  EXPECT_EQ(player.Y(), 180.0f);
  EXPECT_EQ(player.W(), 47);
  EXPECT_EQ(player.H(), 21);
  EXPECT_EQ(player.SheetX(), 0);
  EXPECT_EQ(player.SheetY(), 0);
  EXPECT_FALSE(player.ShowName());
  EXPECT_EQ(player.Name(), "");
  EXPECT_EQ(player.MaxVelocity(), 10.0f);
  EXPECT_TRUE(player.Exists());

  // Setup resets a player that has been flying.
  player.SetSpeed(-2.5f, 0.1f);
  player.Place(300, 30);
  player.Setup(playerPreset);
  EXPECT_EQ(player.VX(), 0.0f);
  EXPECT_EQ(player.VY(), 0.0f);
  EXPECT_EQ(player.X(), 16.0f);
  EXPECT_EQ(player.Y(), 180.0f);
}

TEST(Roster, TheHeightsFollowTheSeedInStartUpOrder) {
  for (unsigned seed : {1u, 42u, 20240601u}) {
    SCOPED_TRACE(seed);
    std::srand(seed);
    std::rand();  // the player's
    int heights[subscriberAmt];
    // The expected heights are drawn before any ship exists, because ships take theirs from the
    // same generator; reseeding below replays the sequence.
    for (int& y : heights) y = std::rand() % 272 + 15;

    std::srand(seed);
    Hobo player(playerPreset);
    // Making these ships must not draw, or every height after it would shift by one.
    Hobo enemies[subscriberAmt];
    for (int i = 0; i < subscriberAmt; ++i) {
      enemies[i].Setup(i);
      EXPECT_EQ(enemies[i].Y(), static_cast<float>(heights[i])) << "enemy " << i;
    }
  }
}

TEST(Roster, RowsOutsideTheRosterGetOnlyTheCommonValues) {
  const struct {
    int before;  // the preset the ship had
    int row;
    float x;
  } cases[] = {{5, 102, 24960}, {playerPreset, -2, 0}, {101, -7, -1200}};
  // The start line's formula holds outside the roster too: 480 + 240 * 102 = 24960, and row -7
  // gives 480 - 1680 = -1200.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    Hobo ship;
    ship.Setup(c.before);
    ship.SetSpeed(1.5f, -0.5f);
    ship.SetVelocity(3);
    // Taken after the first Setup, so that they show what the second one leaves alone.
    const int w = ship.W();
    const int h = ship.H();
    const std::string name = ship.Name();
    std::srand(11);
    const int height = std::rand() % 272 + 15;
    std::srand(11);
    ship.Setup(c.row);
    EXPECT_EQ(ship.X(), c.x);
    EXPECT_EQ(ship.Y(), static_cast<float>(height));
    // The case that begins as the player tells most: its cell at 0, 0 and hidden name must give
    // way to these, while its 47 by 21 size and empty name stay.
    EXPECT_EQ(ship.SheetX(), defaultX);
    EXPECT_EQ(ship.SheetY(), defaultY);
    EXPECT_TRUE(ship.ShowName());
    EXPECT_EQ(ship.MaxVelocity(), enemySpeed);
    EXPECT_TRUE(ship.Exists());
    // What only a roster row sets stays as it was.
    EXPECT_EQ(ship.W(), w);
    EXPECT_EQ(ship.H(), h);
    EXPECT_EQ(ship.Name(), name);
    EXPECT_EQ(ship.VX(), 1.5f);
    EXPECT_EQ(ship.VY(), -0.5f);
  }
}

TEST(Roster, SetupAgainBringsADestroyedEnemyBack) {
  Hobo enemy;
  enemy.Setup(3);
  enemy.SetVelocity(6);
  for (int i = 0; i < 2000; ++i) enemy.NPCMove();
  enemy.BlowUp(9);
  // Seeded only after the flight and the explosion, so no draw made during them can affect the
  // expected height.
  std::srand(5);
  const int height = std::rand() % 272 + 15;
  std::srand(5);
  enemy.Setup(3);
  EXPECT_TRUE(enemy.Exists());
  EXPECT_EQ(enemy.X(), 1200.0f);
  EXPECT_EQ(enemy.Y(), static_cast<float>(height));
  EXPECT_EQ(enemy.MaxVelocity(), enemySpeed);
  EXPECT_EQ(enemy.Name(), roster[3].handle);
}

}  // namespace
