// The ship: steering, drag, movement inside the playfield, drift, destruction
// and return, and drawing into real 16-bit memory bitmaps.
#include "Hobo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Roster.h"
#include "headless.h"

namespace {

constexpr int playerPreset = -1;

// The player's speed limit from rest: one step short of 10, never 10 itself.
constexpr float playerTop = 9.900001525878906f;

// --- Steering ---------------------------------------------------------------

struct LimitCase {
  int preset;
  int code;
  bool vertical;
  int steps;    // steps taken before the limit refuses the next
  float speed;  // the component after them
};

TEST(HoboMove, TheSpeedLimitRefusesTheStepThatWouldReachIt) {
  const LimitCase cases[] = {
      {playerPreset, 6, false, 99, playerTop},
      {playerPreset, 4, false, 99, -playerTop},
      {playerPreset, 2, true, 99, playerTop},
      {playerPreset, 8, true, 99, -playerTop},
      // An enemy's limit of 0.8 (single precision): the eighth step would give
      // 0.8000000476837158, just above it.
      {0, 6, false, 7, 0.7000000476837158f},
      {0, 8, true, 7, -0.7000000476837158f},
  };
  for (const LimitCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "preset " << c.preset << ", code " << c.code);
    Hobo ship(c.preset);
    auto moved = [&] { return c.vertical ? ship.VY() : ship.VX(); };
    auto other = [&] { return c.vertical ? ship.VX() : ship.VY(); };
    for (int i = 0; i < c.steps - 1; ++i) ship.Move(c.code);
    ASSERT_NE(moved(), c.speed);
    ship.Move(c.code);
    EXPECT_EQ(moved(), c.speed);
    // Refused, not clamped: the component stays where it was.
    for (int i = 0; i < 50; ++i) ship.Move(c.code);
    EXPECT_EQ(moved(), c.speed);
    EXPECT_EQ(other(), 0.0f);
  }
}

TEST(HoboMove, CodesOtherThanTheFourArrowsChangeNothing) {
  for (int code : {0, 1, 3, 5, 7, 9, -2, -8, 26, 68, 86}) {
    SCOPED_TRACE(::testing::Message() << "code " << code);
    Hobo ship(playerPreset);
    ship.SetSpeed(1.5f, -2.25f);
    ship.Move(code);
    EXPECT_EQ(ship.VX(), 1.5f);
    EXPECT_EQ(ship.VY(), -2.25f);
    EXPECT_EQ(ship.X(), 16.0f);
    EXPECT_EQ(ship.Y(), 180.0f);
  }
}

// --- Drag ---------------------------------------------------------------------

// The drag step is the double nearest 0.1: with the float 0.1f one step of
// acceleration would be dragged back to exactly 0 and the cycles below vanish.
struct DragCase {
  const char* what;
  int steps;                // acceleration steps from rest
  int drags;                // drags before the values below
  std::vector<float> then;  // the next drags, for a positive speed
};

struct Steering {
  int codeX;
  float signX;
  int codeY;
  float signY;
};

TEST(HoboDrag, NeverReachesZeroButCyclesAroundIt) {
  const DragCase cases[] = {
      {"one step",
       1,
       0,
       {1.4901161415892261e-09f, -0.10000000149011612f, -1.4901161415892261e-09f,
        0.10000000149011612f, 1.4901161415892261e-09f, -0.10000000149011612f,
        -1.4901161415892261e-09f, 0.10000000149011612f}},
      {"full speed",
       99,
       98,
       {1.3560057254835556e-07f, -0.09999986737966537f, 1.3262032894090225e-07f,
        -0.09999986737966537f, 1.3262032894090225e-07f, -0.09999986737966537f}},
  };
  // Both axes at once, in every combination of directions.
  const Steering steering[] = {{6, 1, 2, 1}, {4, -1, 8, -1}, {6, 1, 8, -1}, {4, -1, 2, 1}};
  for (const DragCase& c : cases) {
    for (const Steering& s : steering) {
      SCOPED_TRACE(::testing::Message() << c.what << ", codes " << s.codeX << " and " << s.codeY);
      Hobo ship(playerPreset);
      for (int i = 0; i < c.steps; ++i) {
        ship.Move(s.codeX);
        ship.Move(s.codeY);
      }
      for (int i = 0; i < c.drags; ++i) ship.DecreaseSpeed();
      for (size_t i = 0; i < c.then.size(); ++i) {
        ship.DecreaseSpeed();
        EXPECT_EQ(ship.VX(), s.signX * c.then[i]) << "drag " << c.drags + i + 1;
        EXPECT_EQ(ship.VY(), s.signY * c.then[i]) << "drag " << c.drags + i + 1;
      }
    }
  }
}

TEST(HoboDrag, AShipAtRestStaysExactlyAtRest) {
  Hobo ship(playerPreset);
  for (int i = 0; i < 3; ++i) {
    ship.DecreaseSpeed();
    ship.Update();
  }
  EXPECT_EQ(ship.VX(), 0.0f);
  EXPECT_EQ(ship.VY(), 0.0f);
  EXPECT_EQ(ship.X(), 16.0f);
  EXPECT_EQ(ship.Y(), 180.0f);
}

// --- Movement inside the playfield ------------------------------------------------

struct StepCase {
  const char* what;
  float x, y, vx, vy;
  float endX, endY;
};

TEST(HoboUpdate, StaysStrictlyInsideThePlayfieldOnEachAxis) {
  // The player's 47 x 21 ship: x must stay in (0, 433), y in (0, 339).
  const float below339 = std::nextafter(339.0f, 0.0f);
  const float below433 = std::nextafter(433.0f, 0.0f);
  const StepCase cases[] = {
      {"plain step", 100.25f, 200.5f, 1.5f, -2.25f, 101.75f, 198.25f},
      {"at rest", 100.25f, 200.5f, 0, 0, 100.25f, 200.5f},
      {"past the left edge", 3.5f, 100, -5, 0, 3.5f, 100},
      {"onto x = 0", 5, 100, -5, 0, 5, 100},
      {"just right of x = 0", 5.5f, 100, -5, 0, 0.5f, 100},
      {"onto x = 480 - w", 430, 100, 3, 0, 430, 100},
      {"just left of 480 - w", 430, 100, 2.5f, 0, 432.5f, 100},
      {"onto y = 0", 100, 5, 0, -5, 100, 5},
      {"onto y = 360 - h", 100, 330, 0, 9, 100, 330},
      {"just above 360 - h", 100, 330, 0, 8.5f, 100, 338.5f},
      {"x refused, y taken", 3.5f, 100, -5, 2, 3.5f, 102},
      {"y refused, x taken", 100, 338.5f, 1.5f, 1, 101.5f, 338.5f},
      // The bound is tested on the exact sum, which then rounds onto the edge.
      {"exact y below the edge", 100, below339, 0, 2e-5f, 100, 339},
      {"exact x below the edge", below433, 100, 2e-5f, 0, 433, 100},
  };
  for (const StepCase& c : cases) {
    SCOPED_TRACE(c.what);
    Hobo ship(playerPreset);
    ship.Place(c.x, c.y);
    ship.SetSpeed(c.vx, c.vy);
    ship.Update();
    EXPECT_EQ(ship.X(), c.endX);
    EXPECT_EQ(ship.Y(), c.endY);
    // A refused step keeps the velocity too.
    EXPECT_EQ(ship.VX(), c.vx);
    EXPECT_EQ(ship.VY(), c.vy);
  }
}

// --- Drift, destruction, return ---------------------------------------------------

struct DriftCase {
  const char* what;
  float maxVelocity;
  bool alive;
  float x;
  float endX;
};

TEST(HoboNPCMove, DriftsLeftByItsSpeedWithoutBound) {
  const DriftCase cases[] = {
      {"roster speed", 0.8f, true, 480, 479.20001220703125f},
      {"destroyed", 0.8f, false, 480, 479.20001220703125f},
      {"fast", 4.5f, true, 480, 475.5f},
      {"far off the left edge", 0.8f, true, -100000, -100000.796875f},
  };
  for (const DriftCase& c : cases) {
    SCOPED_TRACE(c.what);
    Hobo ship(0);
    ship.SetVelocity(c.maxVelocity);
    ship.Place(c.x, 50);
    if (!c.alive) ship.BlowUp(3);
    ship.NPCMove();
    EXPECT_EQ(ship.X(), c.endX);
    EXPECT_EQ(ship.Y(), 50.0f);
    EXPECT_EQ(ship.MaxVelocity(), c.maxVelocity);
  }
}

TEST(HoboBlowUp, StampsTheTruncatedClockAndLeavesTheRest) {
  const struct {
    double time;
    long long stamp;
  } cases[] = {{123.9, 123}, {0.999, 0}, {50.0, 50}, {20000000.5, 20000000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.time);
    Hobo ship(playerPreset);
    ship.Place(210.5f, 99.25f);
    ship.SetSpeed(-3.5f, 1.25f);
    ship.BlowUp(c.time);
    EXPECT_FALSE(ship.Exists());
    EXPECT_EQ(ship.TimeOfDeath(), c.stamp);
    EXPECT_EQ(ship.X(), 210.5f);
    EXPECT_EQ(ship.Y(), 99.25f);
    EXPECT_EQ(ship.VX(), -3.5f);
    EXPECT_EQ(ship.VY(), 1.25f);
  }
  // A second destruction records the new time.
  Hobo ship(playerPreset);
  ship.BlowUp(10);
  ship.BlowUp(70.5);
  EXPECT_EQ(ship.TimeOfDeath(), 70);
}

TEST(HoboRespawn, ComesBackAtRestAtTheStartKeepingStampAndLimit) {
  for (int preset : {playerPreset, 7}) {
    SCOPED_TRACE(preset);
    Hobo ship(preset);
    const std::string name = ship.Name();
    const int w = ship.W();
    ship.SetVelocity(3.25f);
    ship.Place(-40.5f, 300.75f);
    ship.SetSpeed(-0.09999986737966537f, 1.3262032894090225e-07f);
    ship.BlowUp(77.5);
    ship.Respawn();
    EXPECT_TRUE(ship.Exists());
    EXPECT_EQ(ship.X(), 16.0f);
    EXPECT_EQ(ship.Y(), 180.0f);
    EXPECT_EQ(ship.VX(), 0.0f);
    EXPECT_EQ(ship.VY(), 0.0f);
    EXPECT_EQ(ship.TimeOfDeath(), 77);
    EXPECT_EQ(ship.MaxVelocity(), 3.25f);
    EXPECT_EQ(ship.Name(), name);
    EXPECT_EQ(ship.W(), w);
  }
}

// --- Drawing ---------------------------------------------------------------------

// The back buffer's size. Every Draw below gets a camera offset, which ships
// must ignore: they are drawn at their playfield position.
constexpr int bufferW = 480;
constexpr int bufferH = 360;
constexpr float cameraX = 123.5f;
constexpr float cameraY = -40.25f;

class HoboDraw : public ::testing::Test {
 protected:
  int black = makecol(0, 0, 0);
  int white = makecol(255, 255, 255);
  int mask = makecol(255, 0, 255);
  Bitmap dest = MakeBitmap(bufferW, bufferH, black);
  Bitmap expected = MakeBitmap(bufferW, bufferH, black);
};

TEST_F(HoboDraw, PositionsTruncateTowardZero) {
  const int hull = makecol(0, 200, 80);
  Bitmap picture = MakeBitmap(47, 21, hull);
  const struct {
    float x;
    int column;
  } cases[] = {{-0.5f, 0}, {0.5f, 0}, {-1.5f, -1}, {-46.5f, -46}, {12.99f, 12}, {0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x);
    clear_to_color(dest.get(), black);
    clear_to_color(expected.get(), black);
    Hobo ship(playerPreset);
    ship.Place(c.x, 30.9f);
    ship.Draw(dest.get(), picture.get(), cameraX, cameraY);
    rectfill(expected.get(), c.column, 30, c.column + 46, 50, hull);
    EXPECT_TRUE(SameBitmaps(dest.get(), expected.get()));
  }
}

TEST_F(HoboDraw, TheLabelIsCentredAboveTheShipInWhite) {
  // An all-mask sheet: the picture leaves no trace, only the label shows.
  Bitmap sheet = MakeBitmap(880, 616, mask);
  const struct {
    const char* name;  // nullptr: the roster's handle
    bool narrow;       // the player's 47 x 21 size, label shown
    float x, y;
    int centreX, centreY;  // truncated (w / 2 + x, y - 16)
  } cases[] = {
      {nullptr, false, 100.75f, 50.9f, 144, 34},
      {nullptr, false, -50.5f, 20.25f, -6, 4},
      {nullptr, false, 10, 10.5f, 54, -5},
      // Half of 47 is 23: the centre is 123.75 truncated, not 124.25.
      {"narrow", true, 100.75f, 50.9f, 123, 34},
      // Printed as it stands, never taken as a format.
      {"5%d%%s", false, 200.5f, 100, 244, 84},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x << ", " << c.y);
    clear_to_color(dest.get(), black);
    clear_to_color(expected.get(), black);
    Hobo ship(0);
    if (c.narrow) {
      ship.Setup(playerPreset);
      ship.Setup(subscriberAmt);  // outside the roster: keeps the size, shows the label
    }
    if (c.name) ship.SetName(c.name);
    ship.Place(c.x, c.y);
    ship.Draw(dest.get(), sheet.get(), cameraX, cameraY);
    textout_centre_ex(expected.get(), font, ship.Name().c_str(), c.centreX, c.centreY, white, -1);
    EXPECT_TRUE(SameBitmaps(dest.get(), expected.get()));
  }
}

TEST_F(HoboDraw, HiddenLabelsAndDestroyedShipsDrawNoText) {
  Bitmap sheet = MakeBitmap(880, 616, mask);
  Hobo unlabelled;
  unlabelled.Setup(5);
  unlabelled.Setup(playerPreset);  // keeps the handle, hides it
  ASSERT_FALSE(unlabelled.Name().empty());
  unlabelled.Place(100, 100);
  unlabelled.Draw(dest.get(), sheet.get(), cameraX, cameraY);
  EXPECT_TRUE(SameBitmaps(dest.get(), expected.get()));

  // A destroyed ship draws neither its label nor its picture.
  Bitmap opaque = MakeBitmap(880, 616, makecol(90, 90, 200));
  Hobo destroyed(5);
  destroyed.Place(100, 100);
  destroyed.BlowUp(1);
  destroyed.Draw(dest.get(), opaque.get(), cameraX, cameraY);
  EXPECT_TRUE(SameBitmaps(dest.get(), expected.get()));
}

TEST_F(HoboDraw, ThePictureIsItsOwnCellWithTheMaskColourLeftOut) {
  const int background = makecol(20, 30, 60);
  const int elsewhere = makecol(128, 128, 128);
  const int face = makecol(250, 200, 0);
  clear_to_color(dest.get(), background);
  clear_to_color(expected.get(), background);
  // Enemy 17's cell is column 3 of sheet row 1: left half mask, right half face.
  Bitmap sheet = MakeBitmap(880, 616, elsewhere);
  rectfill(sheet.get(), 264, 88, 264 + 43, 88 + 87, mask);
  rectfill(sheet.get(), 264 + 44, 88, 264 + 87, 88 + 87, face);
  Hobo ship(17);
  ship.Place(10.5f, 120.25f);
  ship.Draw(dest.get(), sheet.get(), cameraX, cameraY);
  textout_centre_ex(expected.get(), font, ship.Name().c_str(), 54, 104, white, -1);
  rectfill(expected.get(), 10 + 44, 120, 10 + 87, 120 + 87, face);
  EXPECT_TRUE(SameBitmaps(dest.get(), expected.get()));
}

TEST_F(HoboDraw, ALastOneShipKeepsItsRedFrameWhenDestroyed) {
  const int red = makecol(255, 0, 0);
  Bitmap sheet = MakeBitmap(880, 616, makecol(90, 90, 200));
  const struct {
    float x, y;
    int left, top, right, bottom;  // truncated (x - 10, y - 10, x + w + 10, y + h + 10)
  } cases[] = {
      {100.5f, 50.5f, 90, 40, 198, 148},
      // The right side at -0.5 lands on column 0.
      {-98.5f, 20.75f, -108, 10, 0, 118},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x);
    clear_to_color(dest.get(), black);
    clear_to_color(expected.get(), black);
    Hobo ship(0);
    ship.SetName("LAST ONE");
    ship.Place(c.x, c.y);
    ship.BlowUp(2);
    ship.Draw(dest.get(), sheet.get(), cameraX, cameraY);
    rect(expected.get(), c.left, c.top, c.right, c.bottom, red);
    EXPECT_TRUE(SameBitmaps(dest.get(), expected.get()));
  }
}

TEST_F(HoboDraw, TheExplosionRingsGrowFromTheTopLeftCorner) {
  const int orange = makecol(255, 100, 0);
  const struct {
    double death, time;
    float x, y;
    int centreX, centreY;
    int radii[3];
  } cases[] = {
      {10.9, 44, 100.7f, 80.2f, 100, 80, {8, 17, 34}},
      {10, 11, -0.5f, 0.5f, 0, 0, {0, 0, 1}},
      {200, 200, 240.9f, 180.9f, 240, 180, {0, 0, 0}},
      {10, 45.9, 300.5f, 200, 300, 200, {8, 17, 35}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.time << " - " << c.death);
    clear_to_color(dest.get(), black);
    clear_to_color(expected.get(), black);
    Hobo ship(playerPreset);
    ship.Place(c.x, c.y);
    ship.BlowUp(c.death);
    ship.AnimateExplosion(dest.get(), c.time);
    for (int r : c.radii) circle(expected.get(), c.centreX, c.centreY, r, orange);
    EXPECT_TRUE(SameBitmaps(dest.get(), expected.get()));
  }
}

}  // namespace
