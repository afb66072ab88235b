// The player's ship under the keys, and the background that slides against it.
#include <functional>
#include <string>
#include <vector>

#include "Draw.h"
#include "GameFixture.h"
#include "Parts.h"
#include "Present.h"

namespace {

constexpr float step = static_cast<float>(0.1);  // one step of acceleration from rest

struct SteeringCase {
  const char* name;
  std::vector<int> keys;
  float vx;
  float vy;
};

class SteeringTest : public GameTest, public ::testing::WithParamInterface<SteeringCase> {};

TEST_P(SteeringTest, OneTickFromRest) {
  for (int k : GetParam().keys) Hold(k);
  Ticks(1);
  EXPECT_EQ(game->player.VX(), GetParam().vx);
  EXPECT_EQ(game->player.VY(), GetParam().vy);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, SteeringTest,
    ::testing::Values(SteeringCase{"UpAndDownGoUp", {KEY_UP, KEY_DOWN}, 0, -step},
                      SteeringCase{"WAndDownGoUp", {KEY_W, KEY_DOWN}, 0, -step},
                      SteeringCase{"UpAndSGoUp", {KEY_UP, KEY_S}, 0, -step},
                      SteeringCase{"SAloneGoesDown", {KEY_S}, 0, step},
                      SteeringCase{"LeftAndRightGoLeft", {KEY_LEFT, KEY_RIGHT}, -step, 0},
                      SteeringCase{"AAndRightGoLeft", {KEY_A, KEY_RIGHT}, -step, 0},
                      SteeringCase{"LeftAndDGoLeft", {KEY_LEFT, KEY_D}, -step, 0},
                      SteeringCase{"DAloneGoesRight", {KEY_D}, step, 0},
                      SteeringCase{"UpAndLeftGoDiagonally", {KEY_UP, KEY_LEFT}, -step, -step}),
    [](const auto& info) { return std::string(info.param.name); });

class PlayerTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    ParkEnemiesFarAway();
  }
};

TEST_F(PlayerTest, AnySteeringKeyStopsTheDragOnBothAxes) {
  game->player.SetSpeed(5, 0);
  Hold(KEY_UP);
  Ticks(10);
  EXPECT_EQ(game->player.VX(), 5.0f);
  EXPECT_LT(game->player.VY(), 0.0f);
}

TEST_F(PlayerTest, NoKeyGivesOneDragStepPerTickOnBothAxes) {
  game->player.SetSpeed(5, -2);
  Ticks(1);
  EXPECT_EQ(game->player.VX(), static_cast<float>(5 - 0.1));
  EXPECT_EQ(game->player.VY(), static_cast<float>(-2 + 0.1));
}

TEST_F(PlayerTest, OneKeyHeldReachesTheSpeedLimitWhileTheOtherAxisKeepsItsSpeed) {
  game->player.SetSpeed(0, 1.5f);
  Hold(KEY_RIGHT);
  Ticks(150);
  EXPECT_EQ(game->player.VX(), 9.900001525878906f);
  EXPECT_EQ(game->player.VY(), 1.5f);
}

TEST_F(PlayerTest, ADestroyedShipNeitherSteersNorMovesNorDragsWhileAKeyIsHeld) {
  game->player.SetSpeed(3, 3);
  game->player.BlowUp(game->gameTime);
  Hold(KEY_RIGHT);
  Hold(KEY_DOWN);
  Ticks(10);
  EXPECT_EQ(game->player.VX(), 3.0f);
  EXPECT_EQ(game->player.VY(), 3.0f);
  EXPECT_EQ(game->player.X(), 16.0f);
  EXPECT_EQ(game->player.Y(), 180.0f);
}

TEST_F(PlayerTest, ADestroyedShipStillFeelsTheDragWhenNoKeyIsHeld) {
  game->player.SetSpeed(1, 0);
  game->player.BlowUp(game->gameTime);
  Ticks(1);
  EXPECT_EQ(game->player.VX(), static_cast<float>(1 - 0.1));
}

TEST_F(PlayerTest, TheShipMovesByItsVelocityAfterSteering) {
  Hold(KEY_RIGHT);
  Ticks(2);
  // 16 + 0.1, then + 0.2 (in single precision each time)
  float x1 = static_cast<float>(16 + static_cast<double>(step));
  float v2 = static_cast<float>(static_cast<double>(step) + 0.1);
  EXPECT_EQ(game->player.X(), static_cast<float>(static_cast<double>(x1) + v2));
}

TEST_F(PlayerTest, TheCameraTrailsTheShipByOneTick) {
  Hold(KEY_RIGHT);
  Ticks(1);
  EXPECT_EQ(game->offsetX, -247.5f);
  EXPECT_EQ(game->offsetY, -10.5f);
  float before = game->player.X();
  Ticks(1);
  EXPECT_NE(game->player.X(), before);
  EXPECT_EQ(game->offsetX, static_cast<float>((before - 47 * 0.5) - 480 * 0.5));
}

TEST_F(PlayerTest, TheCameraIsCentredWhenTheShipsCornerIsHalfAShipPastTheMiddle) {
  game->player.Place(263.5f, 190.5f);
  UpdateOffset(&game->offsetX, &game->offsetY, &game->player, &game->system);
  EXPECT_EQ(game->offsetX, 0.0f);
  EXPECT_EQ(game->offsetY, 0.0f);
}

// A background whose marked columns and rows show where each tile landed.
class BackgroundTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    tile = create_bitmap(480, 360);
    clear_to_color(tile, plain);
    vline(tile, 1, 0, 359, firstColumn);
    vline(tile, 478, 0, 359, nextToLastColumn);
    vline(tile, 479, 0, 359, lastColumn);
    hline(tile, 0, 1, 479, firstRow);
    hline(tile, 0, 358, 479, nextToLastRow);
  }
  void TearDown() override {
    destroy_bitmap(tile);
    GameTest::TearDown();
  }
  void Draw(float ox, float oy) {
    clear_bitmap(game->buffer);
    DrawBackground(game->buffer, tile, &game->system, ox, oy);
  }

  BITMAP* tile = nullptr;
  int plain = makecol(20, 20, 60);
  int firstColumn = makecol(255, 0, 0);
  int nextToLastColumn = makecol(0, 255, 0);
  int lastColumn = makecol(0, 0, 255);
  int firstRow = makecol(255, 255, 0);
  int nextToLastRow = makecol(0, 255, 255);
};

TEST_F(BackgroundTest, TheStartOffsetsPlaceTheTilesWithOneSpacingAPixelShort) {
  Draw(-247.5f, -10.5f);
  // Middle tile at (247, 10); the left one at -232 ends at 247, under it.
  EXPECT_EQ(Pixel(248, 100), firstColumn);
  EXPECT_EQ(Pixel(246, 100), nextToLastColumn);
  EXPECT_EQ(Pixel(247, 100), plain) << "the later tile covers the shared column";
  EXPECT_EQ(Pixel(300, 11), firstRow);
  EXPECT_EQ(Pixel(300, 9), nextToLastRow) << "the top row of tiles starts at -349";
  EXPECT_EQ(Pixel(300, 10), plain);
}

TEST_F(BackgroundTest, WholeNumberOffsetsPutEveryTileExactlyAScreenApart) {
  Draw(2.0f, -3.0f);
  // Tiles at x = -482, -2, 478 and y = -357, 3, 363.
  EXPECT_EQ(Pixel(477, 100), lastColumn);
  EXPECT_EQ(Pixel(479, 100), firstColumn);
  EXPECT_EQ(Pixel(476, 100), nextToLastColumn);
  EXPECT_EQ(Pixel(100, 4), firstRow);
  EXPECT_EQ(Pixel(100, 1), nextToLastRow);
}

// The rule that lets a frame go without the clear after it: wherever the ship
// can be, the camera leaves no pixel of the frame without a tile; and a
// background smaller than the screen does not count on it.
TEST_F(BackgroundTest, WhereverTheShipCanBeTheTilesCoverTheFrame) {
  ASSERT_TRUE(BackgroundCoversEveryFrame(tile, &game->system));
  Hobo& ship = game->player;
  int lastFrame = makecol(255, 0, 255);
  const float nearLeft = 0.01f, nearRight = fieldW - ship.W() - 0.01f;
  const float nearTop = 0.01f, nearBottom = fieldH - ship.H() - 0.01f;
  for (float x : {nearLeft, nearRight})
    for (float y : {nearTop, nearBottom}) {
      ship.Place(x, y);
      float ox, oy;
      UpdateOffset(&ox, &oy, &ship, &game->system);
      clear_to_color(game->buffer, lastFrame);
      DrawBackground(game->buffer, tile, &game->system, ox, oy);
      int uncovered = 0;
      for (int by = 0; by < 360; ++by)
        for (int bx = 0; bx < 480; ++bx) uncovered += Pixel(bx, by) == lastFrame;
      EXPECT_EQ(uncovered, 0) << "the ship at " << x << ", " << y;
    }
  BITMAP* narrow = create_bitmap(400, 360);
  EXPECT_FALSE(BackgroundCoversEveryFrame(narrow, &game->system));
  destroy_bitmap(narrow);
}

struct MiddleColumnCase {
  float offset;
  int column;
};

TEST_F(BackgroundTest, EachTileCornerIsTruncatedTowardZeroOnItsOwn) {
  const MiddleColumnCase cases[] = {{0.5f, 0},  {-0.5f, 0}, {0.999f, 0},   {-0.999f, 0},
                                    {1.0f, -1}, {-1.0f, 1}, {-247.5f, 247}};
  for (const auto& c : cases) {
    Draw(c.offset, c.offset);
    EXPECT_EQ(Pixel(c.column + 1, 200), firstColumn) << "x offset " << c.offset;
    EXPECT_EQ(Pixel(200, c.column + 1), firstRow) << "y offset " << c.offset;
  }
}

// Background pictures of the game's size and larger, opaque or with
// see-through pixels: every pixel of the buffer shows the last tile drawn over
// it, at the corners the offsets give, through its see-through pixels the
// tile before.
struct TilingCase {
  const char* name;
  int w, h;
  bool seeThrough;
  bool prepared;  // as the game's own background, which the game may blit
};

class TilingTest : public GameTest, public ::testing::WithParamInterface<TilingCase> {};

TEST_P(TilingTest, EveryPixelShowsTheLastTileDrawnOverIt) {
  const TilingCase& c = GetParam();
  BITMAP* picture = create_bitmap(c.w, c.h);
  for (int y = 0; y < c.h; ++y)
    for (int x = 0; x < c.w; ++x) putpixel(picture, x, y, makecol(x * 5, y * 3, x + y));
  int mask = bitmap_mask_color(picture);
  if (c.seeThrough)
    for (int y = 0; y < c.h; y += 7) hline(picture, 0, y, c.w - 1, mask);
  if (c.prepared) PrepareBackground(picture, BackgroundCoversEveryFrame(picture, &game->system));
  for (float offset : {-247.5f, 0.0f, 100.25f}) {
    clear_bitmap(game->buffer);
    DrawBackground(game->buffer, picture, &game->system, offset, offset / 2);
    int differing = 0;
    for (int by = 0; by < 360; ++by)
      for (int bx = 0; bx < 480; ++bx) {
        int want = 0;
        for (int row = -1; row <= 1; ++row)
          for (int col = -1; col <= 1; ++col) {
            int tx = bx - static_cast<int>(col * 480 - static_cast<double>(offset));
            int ty = by - static_cast<int>(row * 360 - static_cast<double>(offset / 2));
            if (tx < 0 || ty < 0 || tx >= c.w || ty >= c.h) continue;
            if (getpixel(picture, tx, ty) != mask) want = getpixel(picture, tx, ty);
          }
        differing += Pixel(bx, by) != want;
      }
    EXPECT_EQ(differing, 0) << "offset " << offset;
  }
  PrepareBackground(game->backgroundImage,
                    BackgroundCoversEveryFrame(game->backgroundImage, &game->system));
  destroy_bitmap(picture);
}

INSTANTIATE_TEST_SUITE_P(Pictures, TilingTest,
                         ::testing::Values(TilingCase{"GameSize", 480, 360, false, false},
                                           TilingCase{"GameSizeBlitted", 480, 360, false, true},
                                           TilingCase{"Larger", 600, 400, false, false},
                                           TilingCase{"LargerBlitted", 600, 400, false, true},
                                           TilingCase{"LargerSeeThrough", 600, 400, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Frames over the game's own blitted background: where the tiles stand where
// they stood, they are drawn again only where the last frame drew over them,
// and every frame is the one drawn whole, whatever came between.
class FrameOverFrameTest : public GameTest {
 protected:
  struct Drawing {
    int x0, y0, x1, y1;
    // Drawn past the area it names, which holds it to that area.
    bool overreaching;
  };
  struct Frame {
    float ox, oy;
    std::vector<Drawing> drawings;
    bool drawnToItsEnd;
  };

  void SetUp() override {
    GameTest::SetUp();
    picture = create_bitmap(480, 360);
    for (int y = 0; y < 360; ++y)
      for (int x = 0; x < 480; ++x)
        putpixel(picture, x, y, makecol(x * 5 % 256, y * 3 % 256, (x ^ y) % 200));
    expected = create_bitmap(480, 360);
    ASSERT_TRUE(PrepareBackground(picture));
  }
  void TearDown() override {
    PrepareBackground(game->backgroundImage);
    destroy_bitmap(picture);
    destroy_bitmap(expected);
    GameTest::TearDown();
  }
  bool PrepareBackground(BITMAP* b) {
    ::PrepareBackground(b, BackgroundCoversEveryFrame(b, &game->system));
    return (PresentPartsInUse() & presentBackground) != 0;
  }

  int Colour(std::size_t i) const { return makecol(40 + 50 * (i % 4), 250 - 30 * (i % 7), 90); }

  // The frame drawn as the game draws one, into the game's buffer.
  void Draw(const Frame& f) {
    DrawBackground(game->buffer, picture, &game->system, f.ox, f.oy);
    for (std::size_t i = 0; i < f.drawings.size(); ++i) {
      const Drawing& d = f.drawings[i];
      int reach = d.overreaching ? 5 : 0;
      if (DrawingWithin(game->buffer, d.x0, d.y0, d.x1, d.y1))
        rectfill(game->buffer, d.x0 - reach, d.y0 - reach, d.x1 + reach, d.y1 + reach, Colour(i));
    }
    if (!f.drawnToItsEnd) return;
    FrameDrawn(game->buffer);
    int cl, ct, cr, cb;
    get_clip_rect(game->buffer, &cl, &ct, &cr, &cb);
    EXPECT_TRUE(cl == 0 && ct == 0 && cr == 479 && cb == 359) << "the whole frame drawable again";
  }

  // The same frame from nothing: every tile, then the drawings in their areas.
  void DrawWhole(const Frame& f) {
    clear_bitmap(expected);
    for (int row = -1; row <= 1; ++row)
      for (int col = -1; col <= 1; ++col)
        blit(picture, expected, 0, 0, static_cast<int>(col * 480 - static_cast<double>(f.ox)),
             static_cast<int>(row * 360 - static_cast<double>(f.oy)), 480, 360);
    for (std::size_t i = 0; i < f.drawings.size(); ++i) {
      const Drawing& d = f.drawings[i];
      rectfill(expected, d.x0, d.y0, d.x1, d.y1, Colour(i));
    }
  }

  // Frame n in the buffer is the expected one, and every pixel that changed
  // since `before` lies in the rows marked drawn, which it returns.
  const present::Span* ExpectDrawnWhole(BITMAP* before, std::size_t n) {
    int differing = 0, outsideTheRowsDrawn = 0;
    const present::Span* drawn = present::RowsDrawnSincePresented(game->buffer);
    for (int y = 0; y < 360; ++y)
      for (int x = 0; x < 480; ++x) {
        differing += Pixel(x, y) != getpixel(expected, x, y);
        bool changed = getpixel(before, x, y) != Pixel(x, y);
        outsideTheRowsDrawn += changed && drawn && (x < drawn[y].x0 || x >= drawn[y].x1);
      }
    EXPECT_EQ(differing, 0) << "frame " << n;
    EXPECT_EQ(outsideTheRowsDrawn, 0) << "changed pixels of frame " << n << " not marked drawn";
    return drawn;
  }

  BITMAP* picture = nullptr;
  BITMAP* expected = nullptr;
};

TEST_F(FrameOverFrameTest, EveryFrameIsTheFrameDrawnWhole) {
  const std::vector<Drawing> ships = {
      {100, 50, 187, 137, false}, {300, 200, 387, 287, false}, {0, 0, 60, 7, false}};
  const std::vector<Drawing> moved = {
      {104, 52, 191, 139, false}, {290, 210, 377, 297, false}, {0, 0, 60, 7, false}};
  std::vector<Drawing> many;
  for (int i = 0; i < 60; ++i) many.push_back({i * 7, i * 5, i * 7 + 4, i * 5 + 4, false});
  const struct {
    const char* name;
    std::vector<Frame> frames;
    // Between the first frame and the next, a pixel written through the library.
    bool writtenBetween;
    // The last frame's tiles drawn again only where the frame before drew:
    // a row that neither drew on is not one the changes look at.
    bool onlyWhereDrawn;
  } cases[] = {
      {"the camera still, the ships moved",
       {{-247.5f, -10.5f, ships, true}, {-247.5f, -10.5f, moved, true}},
       false,
       true},
      {"the camera still, the ships gone",
       {{-247.5f, -10.5f, ships, true}, {-247.5f, -10.5f, {}, true}},
       false,
       true},
      {"the camera moved by a pixel",
       {{-247.5f, -10.5f, ships, true}, {-246.5f, -10.5f, moved, true}},
       false,
       false},
      {"the camera moved within a pixel",
       {{-247.5f, -10.5f, ships, true}, {-247.25f, -10.75f, moved, true}},
       false,
       true},
      {"a pixel written between",
       {{-247.5f, -10.5f, ships, true}, {-247.5f, -10.5f, moved, true}},
       true,
       false},
      {"a frame not drawn to its end",
       {{-247.5f, -10.5f, ships, false}, {-247.5f, -10.5f, moved, true}},
       true,
       false},
      {"more drawings than are kept", {{3, 4, many, true}, {3, 4, ships, true}}, false, false},
      {"drawings past the frame's edges",
       {{3,
         4,
         {{-50, -50, 10, 10, false}, {470, 350, 600, 500, false}, {-90, 100, -1, 200, false}},
         true},
        {3, 4, moved, true}},
       false,
       true},
      {"a drawing held to the area it names",
       {{-247.5f, -10.5f, {{200, 100, 250, 150, true}}, true},
        {-247.5f, -10.5f, {}, true},
        {-247.5f, -10.5f, ships, true}},
       false,
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(PrepareBackground(picture));
    for (std::size_t n = 0; n < c.frames.size(); ++n) {
      if (n == 1 && c.writtenBetween) putpixel(game->buffer, 470, 350, makecol(255, 255, 255));
      // What the changes of this frame may be held to, from the frame before.
      BITMAP* before = create_bitmap(480, 360);
      blit(game->buffer, before, 0, 0, 0, 0, 480, 360);
      present::NoteFramePresented(game->buffer);
      Draw(c.frames[n]);
      DrawWhole(c.frames[n]);
      const present::Span* drawn = ExpectDrawnWhole(before, n);
      destroy_bitmap(before);
      if (n + 1 == c.frames.size()) {
        bool onlyThere = drawn && drawn[340].x0 >= drawn[340].x1;
        EXPECT_EQ(onlyThere, c.onlyWhereDrawn);
      }
    }
  }
}

// Each drawing of the frame's interface names its own area: one drawn after
// another, with nothing named before it, reaches the frame whole, and the
// tiles go back over it once it has moved or gone. A drawing past the
// interface reaches the frame too, and has the next one's tiles drawn whole.
TEST_F(FrameOverFrameTest, EveryDrawingReachesTheFrameWithoutNamingItsArea) {
  using Drawing = std::function<void(BITMAP*, int, int)>;
  int colour = makecol(250, 240, 10);
  BITMAP* sheet = game->subscriberSheet;
  const struct {
    const char* name;
    Drawing drawn, byLibrary;
  } cases[] = {
      {"a ship's cell", [&](BITMAP* b, int x, int y) { DrawMasked(b, sheet, 88, 0, x, y, 88, 88); },
       [&](BITMAP* b, int x, int y) { masked_blit(sheet, b, 88, 0, x, y, 88, 88); }},
      {"an outline", [&](BITMAP* b, int x, int y) { DrawRect(b, x + 30, y + 20, x, y, colour); },
       [&](BITMAP* b, int x, int y) { rect(b, x, y, x + 30, y + 20, colour); }},
      {"a filled box",
       [&](BITMAP* b, int x, int y) { DrawFilledRect(b, x, y, x + 3, y + 3, colour); },
       [&](BITMAP* b, int x, int y) { rectfill(b, x, y, x + 3, y + 3, colour); }},
      {"a ring", [&](BITMAP* b, int x, int y) { DrawCircle(b, x, y, 17, colour); },
       [&](BITMAP* b, int x, int y) { circle(b, x, y, 17, colour); }},
      {"a text", [&](BITMAP* b, int x, int y) { DrawText(b, font, "Score: 7", x, y, colour); },
       [&](BITMAP* b, int x, int y) { textout_ex(b, font, "Score: 7", x, y, colour, -1); }},
      {"a centred text",
       [&](BITMAP* b, int x, int y) { DrawTextCentred(b, font, "LAST ONE", x, y, colour); },
       [&](BITMAP* b, int x, int y) { textout_centre_ex(b, font, "LAST ONE", x, y, colour, -1); }},
      {"past the interface",
       [&](BITMAP* b, int x, int y) { rectfill(b, x, y, x + 9, y + 9, colour); },
       [&](BITMAP* b, int x, int y) { rectfill(b, x, y, x + 9, y + 9, colour); }},
  };
  // Where the drawing stands in each frame; none in the last.
  const std::vector<Corner> at = {{200, 150}, {262, 191}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(PrepareBackground(picture));
    for (std::size_t n = 0; n <= at.size(); ++n) {
      BITMAP* before = create_bitmap(480, 360);
      blit(game->buffer, before, 0, 0, 0, 0, 480, 360);
      present::NoteFramePresented(game->buffer);
      DrawBackground(game->buffer, picture, &game->system, -247.5f, -10.5f);
      // An earlier drawing, elsewhere, whose area the next must not inherit.
      DrawFilledRect(game->buffer, 10, 10, 40, 40, Colour(0));
      if (n < at.size()) c.drawn(game->buffer, at[n].x, at[n].y);
      FrameDrawn(game->buffer);
      DrawWhole({-247.5f, -10.5f, {{10, 10, 40, 40, false}}, true});
      if (n < at.size()) c.byLibrary(expected, at[n].x, at[n].y);
      ExpectDrawnWhole(before, n);
      destroy_bitmap(before);
    }
  }
}

TEST_F(PlayerTest, TheFrameShowsTheShipOverTheBackground) {
  Ticks(1);
  ComposeFrame(*game);
  BITMAP* ship = game->playerImage;
  int mask = bitmap_mask_color(ship);
  int shown = 0;
  for (int y = 0; y < 21; ++y)
    for (int x = 0; x < 47; ++x) {
      int p = getpixel(ship, x, y);
      if (p == mask) continue;
      ++shown;
      ASSERT_EQ(Pixel(16 + x, 180 + y), p) << x << "," << y;
    }
  EXPECT_GT(shown, 0);
  // Outside the ship the background's middle tile shows, from (247, 10).
  EXPECT_EQ(Pixel(300, 300), getpixel(game->backgroundImage, 300 - 247, 300 - 10));
}

TEST_F(PlayerTest, ADestroyedShipShowsGrowingRingsAtItsCorner) {
  game->player.Place(200, 150);
  game->player.BlowUp(game->gameTime);
  Ticks(34);
  ComposeFrame(*game);
  int orange = makecol(255, 100, 0);
  // Radii 8, 17 and 34 around the top-left corner.
  EXPECT_EQ(Pixel(200 + 8, 150), orange);
  EXPECT_EQ(Pixel(200, 150 + 17), orange);
  EXPECT_EQ(Pixel(200 - 34, 150), orange);
  EXPECT_NE(Pixel(200 + 12, 150), orange);
}

}  // namespace
