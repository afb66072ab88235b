// The enemies' avatars: sixteen kinds of creature, each in four looks that
// differ in colour, eyes, mouth and headgear, plus the "no picture" avatar.
#include <allegro.h>

#include "Content.h"
#include "Paint.h"
#include "Roster.h"

namespace {

// The kind picks the body and also steers later steps: a Bird gets a beak whatever its mouth says,
// unless it is Grin, a Cyclops gets a second fang, and a Robot or Astronaut gets a single antenna.
enum Kind { Kid, Robot, Cat, Alien, Ghost, Slime, Bear, Frog, Cyclops, Bird, Octopus, Bunny, Astronaut, Mushroom, Planet, Cube };
// Some styles lean on others: Glasses are Dots with rims added by DrawEyes, and Wink is one Dots
// eye and one Happy eye.
enum Eyes { Dots, Googly, Happy, Sleepy, Angry, Glasses, Shades, Wink, Hearts, Sparkle };
enum Mouth { Smile, Grin, Oh, Smirk, Fang, Teeth, CatMouth, Tongue, Wavy, Buck };
// Crown, Halo, Mustache, Headphones' band and Sprout have colours of their own; of these only the
// ear pieces of Headphones take the accent.
enum Extra { NoExtra, PartyHat, TopHat, Bow, Headphones, Crown, Beanie, Propeller, Antennae, Flower, Halo, Horns, Mustache, Headband, Eyepatch, Sprout };

// The table below fills these fields by position, so their order must not change. The second
// colour means something different for each kind, such as hair, belly or ring, and Alien, Ghost,
// Slime and Cube do not use it. The accent matters even without headgear, since it also colours
// the cyclops' iris, the rims of glasses and the Sparkle eyes.
struct Look {
  Kind kind;
  Rgb body, second;
  Eyes eyes;
  Mouth mouth;
  Extra extra;
  Rgb accent;
  bool blush;
};

// Where the face and the headgear go on a body.
struct Face {
  // eyeGap runs from the centre line to each eye, not from eye to eye, and 0 asks for a single eye
  // in the middle. For the Kid, cx 44 and eyeGap 12 put the eyes at 32 and 56.
  int cx, eyeY, eyeGap, eyeSize;
  // mouthW is about half the mouth's width: a Grin with 10 spans ten pixels to either side of cx.
  // The Bird gives 0 because its beak has a fixed size.
  int mouthY, mouthW;
  // The point where headgear rests. It need not lie above the face: the Cube's face is centred at
  // 37 on its front side, but its hat stands at 46, the middle of the top side.
  int topX, topY;
  // Half the width of the head and the height of its sides, which place headphones, bows, flowers
  // and the knot of a headband.
  int halfW, sideY;
};

constexpr Rgb ink = {40, 30, 52};
constexpr Rgb white = {250, 250, 250};
// The grin tints its tongue by naming this colour as the one to replace, so it has to stay
// different from ink.
constexpr Rgb mouthInside = {140, 36, 52};
constexpr Rgb tongue = {240, 112, 132};
constexpr Rgb blushPink = {250, 140, 150};
constexpr Rgb gold = {250, 206, 64};
constexpr Rgb hatBlack = {52, 46, 70};

constexpr Rgb red = {226, 62, 64}, orange = {244, 146, 52}, yellow = {248, 210, 66};
constexpr Rgb green = {84, 184, 92}, teal = {52, 170, 166}, sky = {92, 170, 240};
constexpr Rgb blue = {72, 110, 222}, purple = {150, 96, 214}, pink = {244, 126, 172};
constexpr Rgb lavender = {204, 180, 246}, brown = {156, 102, 62}, grey = {164, 168, 182};
constexpr Rgb cream = {246, 232, 202}, mint = {166, 238, 202};

// Row by row, every kind shows up once before any repeats, so neighbours on
// the sheet are always different creatures.
const Look looks[64] = {
    {Kid, {255, 214, 170}, {122, 72, 40}, Dots, Grin, PartyHat, red, true},
    {Robot, {172, 182, 198}, {226, 236, 242}, Googly, Teeth, Antennae, red, false},
    {Cat, orange, {250, 170, 180}, Dots, CatMouth, Bow, red, true},
    {Alien, {128, 212, 92}, {0, 0, 0}, Dots, Smile, Antennae, yellow, false},
    {Ghost, {242, 242, 252}, {0, 0, 0}, Dots, Oh, NoExtra, red, true},
    {Slime, {150, 222, 72}, {0, 0, 0}, Dots, Smile, NoExtra, red, true},
    {Bear, brown, {228, 192, 150}, Dots, Smile, NoExtra, red, true},
    {Frog, green, {206, 238, 156}, Googly, Smile, Crown, gold, true},
    {Cyclops, purple, cream, Dots, Fang, NoExtra, green, false},
    {Bird, {52, 62, 94}, {246, 246, 246}, Dots, Smile, Beanie, red, true},
    {Octopus, pink, {214, 90, 140}, Dots, Smile, NoExtra, red, true},
    {Bunny, {246, 246, 250}, {250, 176, 190}, Dots, Buck, NoExtra, red, true},
    {Astronaut, {236, 240, 246}, {255, 214, 170}, Dots, Smile, Antennae, red, false},
    {Mushroom, {226, 60, 52}, cream, Dots, Smile, NoExtra, red, true},
    {Planet, orange, {244, 224, 156}, Dots, Smile, NoExtra, red, true},
    {Cube, red, {0, 0, 0}, Googly, Teeth, NoExtra, red, false},

    {Kid, {202, 142, 96}, {42, 36, 48}, Glasses, Smile, Headphones, teal, false},
    {Robot, orange, cream, Shades, Smirk, NoExtra, red, false},
    {Cat, {66, 64, 86}, {250, 170, 180}, Googly, Fang, Crown, gold, false},
    {Alien, purple, {0, 0, 0}, Googly, Oh, Halo, gold, false},
    {Ghost, {184, 222, 255}, {0, 0, 0}, Happy, Grin, TopHat, red, false},
    {Slime, sky, {0, 0, 0}, Googly, Grin, PartyHat, yellow, false},
    {Bear, {242, 242, 236}, {226, 222, 212}, Glasses, Smirk, Beanie, red, false},
    {Frog, teal, {180, 230, 210}, Sleepy, Smirk, NoExtra, red, false},
    {Cyclops, red, cream, Sleepy, Wavy, NoExtra, yellow, false},
    {Bird, yellow, {252, 240, 170}, Googly, Smile, TopHat, blue, true},
    {Octopus, purple, {120, 70, 180}, Glasses, Smirk, TopHat, red, false},
    {Bunny, brown, {250, 176, 190}, Happy, Buck, Bow, sky, true},
    {Astronaut, orange, {202, 142, 96}, Happy, Grin, NoExtra, red, false},
    {Mushroom, blue, cream, Sleepy, Wavy, NoExtra, red, false},
    {Planet, sky, {206, 232, 255}, Happy, Grin, NoExtra, red, false},
    {Cube, yellow, {0, 0, 0}, Dots, Smile, PartyHat, blue, true},

    {Kid, {240, 192, 152}, {232, 112, 42}, Wink, Tongue, Beanie, green, true},
    {Robot, teal, {220, 242, 238}, Angry, Wavy, TopHat, red, false},
    {Cat, grey, {250, 170, 180}, Sleepy, CatMouth, NoExtra, red, true},
    {Alien, {84, 204, 192}, {0, 0, 0}, Shades, Smirk, NoExtra, red, false},
    {Ghost, mint, {0, 0, 0}, Wink, Tongue, Bow, pink, true},
    {Slime, pink, {0, 0, 0}, Sparkle, CatMouth, Sprout, green, true},
    {Bear, {232, 172, 72}, cream, Happy, Grin, PartyHat, blue, true},
    {Frog, {228, 72, 60}, {60, 44, 70}, Dots, Tongue, NoExtra, red, false},
    {Cyclops, blue, cream, Angry, Teeth, NoExtra, orange, true},
    {Bird, sky, {224, 238, 252}, Happy, Smile, Headphones, orange, false},
    {Octopus, orange, {214, 106, 40}, Wink, Tongue, Flower, yellow, false},
    {Bunny, grey, {250, 176, 190}, Shades, Smirk, NoExtra, red, false},
    {Astronaut, sky, {144, 222, 112}, Googly, Oh, NoExtra, red, false},
    {Mushroom, purple, cream, Googly, Grin, NoExtra, red, false},
    {Planet, green, {232, 204, 124}, Shades, Smirk, TopHat, red, false},
    {Cube, green, {0, 0, 0}, Angry, Wavy, NoExtra, red, false},

    {Kid, {152, 98, 62}, {192, 122, 222}, Sparkle, Oh, Flower, yellow, false},
    {Robot, gold, {252, 242, 200}, Hearts, Smile, Propeller, sky, false},
    {Cat, cream, {250, 170, 180}, Happy, Grin, Headband, blue, false},
    {Alien, {152, 172, 204}, {0, 0, 0}, Angry, Fang, Horns, red, false},
    {Ghost, lavender, {0, 0, 0}, Sleepy, Wavy, Beanie, orange, false},
    {Slime, orange, {0, 0, 0}, Angry, Teeth, Eyepatch, red, false},
    {Bear, {96, 88, 96}, {200, 170, 130}, Angry, Fang, Crown, gold, false},
    {Frog, yellow, {250, 240, 170}, Shades, Grin, Headphones, red, false},
    {Cyclops, green, cream, Dots, Grin, PartyHat, pink, false},
    {Bird, red, {244, 176, 156}, Angry, Smile, NoExtra, red, false},
    {Octopus, teal, {34, 130, 130}, Sparkle, Oh, Mustache, red, false},
    {Bunny, lavender, {250, 176, 190}, Googly, Grin, Flower, yellow, true},
    {Astronaut, pink, {240, 190, 150}, Wink, Tongue, Halo, gold, false},
    {Mushroom, {204, 130, 62}, cream, Glasses, Smirk, Mustache, red, false},
    {Planet, purple, {250, 206, 236}, Sleepy, Oh, NoExtra, red, false},
    {Cube, blue, {0, 0, 0}, Sparkle, Oh, Headband, orange, false},
};

// Bodies: each draws its creature and tells where its face goes.
Face DrawBody(BITMAP* bmp, const Look& look) {
  Rgb body = look.body, second = look.second;
  // Shapes are painted back to front, so ears, horns and limbs come before the head that hides
  // their roots. Coordinates assume a square of 88 pixels, with 44 as the middle. Each case
  // returns its numbers in the order of Face's fields.
  switch (look.kind) {
    case Kid:
      circlefill(bmp, 14, 52, 7, Pack(body));
      circlefill(bmp, 74, 52, 7, Pack(body));
      circlefill(bmp, 44, 52, 30, Pack(body));
      // A tuft of hair that spills over the forehead.
      HalfEllipse(bmp, 44, 38, 30, 20, true, second);
      circlefill(bmp, 30, 24, 9, Pack(second));
      circlefill(bmp, 44, 20, 10, Pack(second));
      circlefill(bmp, 58, 24, 9, Pack(second));
      circlefill(bmp, 20, 36, 7, Pack(second));
      circlefill(bmp, 68, 36, 7, Pack(second));
      return {44, 52, 12, 6, 67, 10, 44, 20, 31, 48};
    case Robot:
      rectfill(bmp, 10, 42, 18, 58, Pack(Darken(body, 50)));
      rectfill(bmp, 70, 42, 78, 58, Pack(Darken(body, 50)));
      RoundRect(bmp, 16, 26, 72, 80, 8, body);
      RoundRect(bmp, 23, 34, 65, 72, 5, second);
      circlefill(bmp, 20, 30, 1, Pack(Darken(body, 80)));
      circlefill(bmp, 68, 30, 1, Pack(Darken(body, 80)));
      circlefill(bmp, 20, 76, 1, Pack(Darken(body, 80)));
      circlefill(bmp, 68, 76, 1, Pack(Darken(body, 80)));
      return {44, 47, 11, 6, 63, 10, 44, 26, 28, 50};
    case Cat:
      Triangle(bmp, 15, 40, 20, 8, 44, 26, body);
      Triangle(bmp, 73, 40, 68, 8, 44, 26, body);
      Triangle(bmp, 22, 32, 24, 16, 36, 26, second);
      Triangle(bmp, 66, 32, 64, 16, 52, 26, second);
      ellipsefill(bmp, 44, 52, 31, 27, Pack(body));
      Triangle(bmp, 40, 58, 48, 58, 44, 62, second);
      ThickLine(bmp, 28, 60, 16, 57, 0, ink);
      ThickLine(bmp, 28, 63, 16, 65, 0, ink);
      ThickLine(bmp, 60, 60, 72, 57, 0, ink);
      ThickLine(bmp, 60, 63, 72, 65, 0, ink);
      return {44, 48, 12, 6, 66, 7, 44, 26, 30, 50};
    case Alien:
      ellipsefill(bmp, 44, 38, 34, 26, Pack(body));
      Triangle(bmp, 13, 44, 75, 44, 44, 82, body);
      ellipsefill(bmp, 44, 60, 26, 18, Pack(body));
      // The triangle ends in a point at row 82, and this circle reaches just as far, 72 + 10,
      // which makes a round chin of it.
      circlefill(bmp, 44, 72, 10, Pack(body));
      return {44, 46, 15, 9, 70, 5, 44, 14, 33, 38};
    case Ghost:
      circlefill(bmp, 44, 40, 28, Pack(body));
      rectfill(bmp, 16, 40, 72, 70, Pack(body));
      // The hem: four circles of radius 7 at 23, 37, 51 and 65 run from 16 to 72, exactly the
      // width of the rectangle above them.
      for (int i = 0; i < 4; i++) circlefill(bmp, 23 + 14 * i, 71, 7, Pack(body));
      ellipsefill(bmp, 12, 54, 6, 4, Pack(body));
      ellipsefill(bmp, 76, 50, 6, 4, Pack(body));
      return {44, 40, 10, 6, 56, 6, 44, 13, 28, 40};
    case Slime:
      ellipsefill(bmp, 44, 62, 36, 20, Pack(body));
      Triangle(bmp, 20, 54, 68, 54, 44, 16, body);
      circlefill(bmp, 44, 44, 20, Pack(body));
      circlefill(bmp, 44, 24, 6, Pack(body));
      circlefill(bmp, 78, 78, 4, Pack(body));
      return {44, 52, 12, 6, 67, 8, 44, 24, 32, 58};
    case Bear:
      circlefill(bmp, 20, 24, 11, Pack(body));
      circlefill(bmp, 68, 24, 11, Pack(body));
      circlefill(bmp, 20, 24, 5, Pack(second));
      circlefill(bmp, 68, 24, 5, Pack(second));
      circlefill(bmp, 44, 50, 31, Pack(body));
      ellipsefill(bmp, 44, 62, 14, 11, Pack(second));
      ellipsefill(bmp, 44, 56, 6, 4, Pack(ink));
      circlefill(bmp, 42, 55, 1, Pack(white));
      return {44, 45, 13, 5, 68, 5, 44, 20, 31, 48};
    case Frog:
      // The two bulges are centred where the eyes go: the face returned below puts them at 44 - 19
      // = 25 and 44 + 19 = 63, on row 32.
      circlefill(bmp, 25, 32, 13, Pack(body));
      circlefill(bmp, 63, 32, 13, Pack(body));
      ellipsefill(bmp, 44, 56, 37, 24, Pack(body));
      ellipsefill(bmp, 44, 70, 22, 9, Pack(second));
      // Only a frog with a dark second colour gets spots; in the table that is the one with {60,
      // 44, 70}. They sit at 16, 30, 44, 58 and 72 and alternate between rows 44 and 50.
      if (look.second.r < 100)
        for (int i = 0; i < 5; i++) RepaintCircle(bmp, 16 + 14 * i, i % 2 ? 50 : 44, 3, body, second);
      // Headgear hugs the head between the eyes rather than its full width.
      return {44, 32, 19, 8, 62, 18, 44, 36, 33, 54};
    case Cyclops:
      Triangle(bmp, 18, 34, 30, 26, 14, 6, second);
      Triangle(bmp, 70, 34, 58, 26, 74, 6, second);
      ellipsefill(bmp, 44, 52, 33, 30, Pack(body));
      // Two little feet keep it from looking like a plain ball.
      ellipsefill(bmp, 28, 81, 8, 4, Pack(body));
      ellipsefill(bmp, 60, 81, 8, 4, Pack(body));
      // An eyeGap of 0 sends DrawEyes down its single-eye path, with 14 as the radius of that eye.
      return {44, 44, 0, 14, 68, 12, 44, 24, 33, 50};
    case Bird:
      Triangle(bmp, 40, 22, 36, 8, 46, 20, body);
      Triangle(bmp, 44, 22, 50, 6, 52, 20, body);
      ellipsefill(bmp, 14, 56, 8, 14, Pack(Darken(body, 30)));
      ellipsefill(bmp, 74, 56, 8, 14, Pack(Darken(body, 30)));
      ellipsefill(bmp, 44, 50, 30, 32, Pack(body));
      ellipsefill(bmp, 44, 60, 20, 21, Pack(second));
      return {44, 42, 11, 5, 56, 0, 44, 20, 30, 46};
    case Octopus:
      // Five tentacles at 18, 31, 44, 57 and 70, bent left and right in turn. They are drawn
      // before the head, which covers their upper ends.
      for (int i = 0; i < 5; i++) {
        int x = 18 + 13 * i, bend = i % 2 ? 3 : -3;
        circlefill(bmp, x, 62, 7, Pack(body));
        circlefill(bmp, x + bend, 69, 6, Pack(body));
        circlefill(bmp, x, 75, 4, Pack(body));
      }
      circlefill(bmp, 44, 40, 29, Pack(body));
      ellipsefill(bmp, 44, 56, 28, 12, Pack(body));
      RepaintCircle(bmp, 32, 20, 4, body, second);
      RepaintCircle(bmp, 56, 22, 3, body, second);
      RepaintCircle(bmp, 46, 16, 2, body, second);
      return {44, 42, 11, 6, 56, 5, 44, 11, 29, 40};
    case Bunny:
      ellipsefill(bmp, 32, 22, 8, 19, Pack(body));
      ellipsefill(bmp, 56, 22, 8, 19, Pack(body));
      ellipsefill(bmp, 32, 24, 3, 13, Pack(second));
      ellipsefill(bmp, 56, 24, 3, 13, Pack(second));
      circlefill(bmp, 44, 58, 26, Pack(body));
      Triangle(bmp, 41, 62, 47, 62, 44, 65, second);
      // Bow and Flower take only their height from topY. With 14, a bow lands at (61, 19) on the
      // right ear and a flower at (29, 22) on the left one.
      return {44, 54, 11, 5, 70, 5, 56, 14, 26, 58};
    case Astronaut: {
      ellipsefill(bmp, 44, 78, 24, 7, Pack(grey));
      circlefill(bmp, 44, 44, 31, Pack(body));
      Rgb glass = {44, 62, 104};
      ellipsefill(bmp, 44, 46, 25, 21, Pack(glass));
      // The face is a disc of radius 15 inside the visor, which is why the eyes and mouth returned
      // below are so small. The two reflections come after it so that they lie on top.
      circlefill(bmp, 44, 50, 15, Pack(second));
      ThickArc(bmp, 44, 46, 20, 16, 72, 104, 1, Lighten(glass, 150));
      circlefill(bmp, 60, 34, 2, Pack(Lighten(glass, 200)));
      return {44, 49, 6, 3, 57, 4, 44, 13, 31, 44};
    }
    case Mushroom:
      RoundRect(bmp, 26, 38, 62, 82, 10, second);
      HalfEllipse(bmp, 44, 42, 40, 32, true, body);
      ellipsefill(bmp, 44, 42, 40, 4, Pack(body));
      circlefill(bmp, 26, 28, 6, Pack(white));
      circlefill(bmp, 46, 18, 5, Pack(white));
      circlefill(bmp, 64, 30, 5, Pack(white));
      circlefill(bmp, 14, 40, 3, Pack(white));
      circlefill(bmp, 76, 40, 3, Pack(white));
      // halfW is half the width of the stem, (62 - 26) / 2 = 18, because the face sits there; topY
      // is the top of the cap, 42 - 32 = 10.
      return {44, 56, 9, 5, 70, 6, 44, 10, 18, 60};
    case Planet:
      // The ring passes behind the planet and in front of it, so it is drawn in two parts: rows 44
      // to 56 before the disc, which hides their middle, and rows 57 to 70 after it.
      EllipseRing(bmp, 44, 56, 39, 10, 30, 5, 44, 56, second);
      circlefill(bmp, 44, 42, 28, Pack(body));
      // The bands are given as boxes over the full width and rely on Repaint to change only pixels
      // of the body colour, which keeps them on the disc. They must come after the disc and before
      // the front of the ring.
      Repaint(bmp, 0, 22, 87, 25, body, Lighten(body, 70));
      Repaint(bmp, 0, 60, 87, 63, body, Darken(body, 40));
      EllipseRing(bmp, 44, 56, 39, 10, 30, 5, 57, 70, second);
      return {44, 38, 10, 5, 49, 6, 44, 14, 28, 42};
    case Cube:
      // Two triangles make the slanted top and two more the right side, lighter and darker than
      // the front so that the box reads as solid.
      Triangle(bmp, 12, 34, 28, 16, 80, 16, Lighten(body, 80));
      Triangle(bmp, 12, 34, 64, 34, 80, 16, Lighten(body, 80));
      Triangle(bmp, 64, 34, 80, 16, 80, 66, Darken(body, 70));
      Triangle(bmp, 64, 34, 80, 66, 64, 84, Darken(body, 70));
      rectfill(bmp, 10, 34, 64, 84, Pack(body));
      return {37, 54, 12, 6, 70, 10, 46, 25, 27, 58};
  }
  // Every Kind returns from the switch, so only a value outside the enum gets here; it would be
  // given a middling face and no body.
  return {44, 44, 12, 6, 62, 10, 44, 20, 30, 46};
}

// side is -1 for the eye on the left, +1 for the one on the right.
void DrawEye(BITMAP* bmp, int x, int y, int s, Eyes style, int side, const Look& look) {
  switch (style) {
    case Dots:
    case Glasses:
      // Glasses share this eye because DrawEyes adds the rims afterwards, over both eyes.
      ellipsefill(bmp, x, y, s * 2 / 3, s, Pack(ink));
      circlefill(bmp, x - s / 4, y - s / 3, s >= 6 ? 2 : 1, Pack(white));
      return;
    case Googly:
    case Angry:
      circlefill(bmp, x, y, s + 1, Pack(ink));
      circlefill(bmp, x, y, s, Pack(white));
      // Every enemy keeps an eye on the ship, which is to its left.
      circlefill(bmp, x - s / 3, y + s / 6, s / 2 + 1, Pack(ink));
      circlefill(bmp, x - s / 3 - 1, y, 1, Pack(white));
      // side mirrors the brow so that its outer end is always the higher one. For the left eye
      // with s = 6 it falls from (x - 7, y - 11) to (x + 5, y - 6), and the pair forms a frown.
      if (style == Angry) ThickLine(bmp, x + side * (s + 1), y - s - 5, x - side * (s - 1), y - s, 1, ink);
      return;
    case Happy:
      // Angles count 256 to a full turn, starting at the right and going up, so 64 is the top.
      // From 20 to 108 is an arch around the top: a closed, smiling eye.
      ThickArc(bmp, x, y + s / 2, s, s, 20, 108, 1, ink);
      return;
    case Sleepy:
      circlefill(bmp, x, y, s + 1, Pack(ink));
      circlefill(bmp, x, y, s, Pack(white));
      circlefill(bmp, x - 1, y + s / 3, s / 2 + 1, Pack(ink));
      // The lid is painted over the upper half of a finished eye, so it has to follow the pupil.
      // It is a darker shade of the body to stand out from it.
      HalfEllipse(bmp, x, y, s, s, true, Darken(look.body, 40));
      ThickLine(bmp, x - s - 1, y, x + s + 1, y, 0, ink);
      return;
    case Shades:
      RoundRect(bmp, x - s - 3, y - s + 1, x + s + 3, y + s - 1, 3, {30, 30, 44});
      ThickLine(bmp, x - s + 1, y - 1, x - 2, y - s + 3, 0, {150, 170, 210});
      return;
    case Wink:
      // The left eye stays open and the right one closes. Neither Dots nor Happy calls DrawEye
      // again, so the recursion ends after one step.
      if (side < 0)
        DrawEye(bmp, x, y, s, Dots, side, look);
      else
        DrawEye(bmp, x, y, s, Happy, side, look);
      return;
    case Hearts: {
      Rgb heart = {232, 54, 84};
      // Two round lobes over a triangle of the same width. With s = 6, r is 4: the lobes are
      // centred 3 pixels to either side and reach x - 7 and x + 7, where the triangle's upper
      // corners lie.
      int r = s / 2 + 1;
      circlefill(bmp, x - r + 1, y - r / 2, r, Pack(heart));
      circlefill(bmp, x + r - 1, y - r / 2, r, Pack(heart));
      Triangle(bmp, x - 2 * r + 1, y - r / 3, x + 2 * r - 1, y - r / 3, x, y + s + 1, heart);
      circlefill(bmp, x - r, y - r, 1, Pack(white));
      return;
    }
    case Sparkle:
      ellipsefill(bmp, x, y, s * 3 / 4 + 1, s + 1, Pack(ink));
      ellipsefill(bmp, x, y + s / 3, s / 2, s / 2, Pack(Mix(ink, look.accent, 150)));
      circlefill(bmp, x - s / 4, y - s / 3, s / 3 + 1, Pack(white));
      putpixel(bmp, x + s / 3, y + s / 2, Pack(white));
      return;
  }
}

void DrawEyes(BITMAP* bmp, const Face& f, const Look& look) {
  if (f.eyeGap == 0) {
    // The cyclops' one big eye, with an iris of its own colour.
    int x = f.cx, y = f.eyeY, s = f.eyeSize;
    circlefill(bmp, x, y, s + 1, Pack(ink));
    circlefill(bmp, x, y, s, Pack(white));
    circlefill(bmp, x - 3, y + 1, s / 2 + 1, Pack(look.accent));
    circlefill(bmp, x - 3, y + 1, s / 4 + 1, Pack(ink));
    circlefill(bmp, x - 6, y - 3, 2, Pack(white));
    // Only Sleepy and Angry change the big eye; any other style leaves it plain and open.
    if (look.eyes == Sleepy) {
      HalfEllipse(bmp, x, y, s, s, true, Darken(look.body, 40));
      ThickLine(bmp, x - s, y, x + s, y, 0, ink);
    } else if (look.eyes == Angry) {
      ThickLine(bmp, x - s - 2, y - s - 6, x, y - s + 2, 1, ink);
      ThickLine(bmp, x + s + 2, y - s - 6, x, y - s + 2, 1, ink);
    }
    return;
  }
  int lx = f.cx - f.eyeGap, rx = f.cx + f.eyeGap, y = f.eyeY, s = f.eyeSize;
  // The bridge between the lenses goes first so that the lenses cover its ends.
  if (look.eyes == Shades) ThickLine(bmp, lx, y - 2, rx, y - 2, 1, {30, 30, 44});
  DrawEye(bmp, lx, y, s, look.eyes, -1, look);
  DrawEye(bmp, rx, y, s, look.eyes, +1, look);
  // Two circles one pixel apart make a thicker rim, and the bridge fills the space between the
  // rims. For the Kid, with eyes at 32 and 56 and s = 6, it runs from 42 to 46.
  if (look.eyes == Glasses) {
    for (int x : {lx, rx}) {
      circle(bmp, x, y, s + 3, Pack(look.accent));
      circle(bmp, x, y, s + 4, Pack(look.accent));
    }
    ThickLine(bmp, lx + s + 4, y - 1, rx - s - 4, y - 1, 0, look.accent);
    ThickLine(bmp, lx + s + 4, y, rx - s - 4, y, 0, look.accent);
  }
}

void DrawMouth(BITMAP* bmp, const Face& f, const Look& look) {
  int x = f.cx, y = f.mouthY, w = f.mouthW;
  // A beak replaces the mouth. Grin opens it into two parts; every other value draws it closed
  // with a line across.
  if (look.kind == Bird) {
    Rgb beak = {250, 160, 40};
    if (look.mouth == Grin) {
      Triangle(bmp, x - 7, y - 4, x + 7, y - 4, x, y + 2, beak);
      Triangle(bmp, x - 5, y + 1, x + 5, y + 1, x, y + 6, Darken(beak, 40));
    } else {
      Triangle(bmp, x - 7, y - 4, x + 7, y - 4, x, y + 6, beak);
      ThickLine(bmp, x - 4, y - 1, x + 4, y - 1, 0, Darken(beak, 80));
    }
    return;
  }
  switch (look.mouth) {
    case Smile:
      // The lowest stretch of an ellipse, around angle 192, the bottom. Its centre is raised by w
      // / 2 to keep the curve near mouthY: with w = 10 the centre is at y - 5 and the lowest point
      // at y + 1.
      ThickArc(bmp, x, y - w / 2, w, w * 2 / 3, 160, 224, 1, ink);
      return;
    case Fang: {
      ThickArc(bmp, x, y - w / 2, w, w * 2 / 3, 160, 224, 1, ink);
      // The lowest row of the curve just drawn, from which the fangs hang. For the Cyclops, with w
      // = 12, that is y - 6 + 8 = y + 2.
      int fy = y - w / 2 + w * 2 / 3;
      Triangle(bmp, x - w / 2 - 3, fy, x - w / 2 + 2, fy, x - w / 2, fy + 5, white);
      if (look.kind == Cyclops) Triangle(bmp, x + w / 2 - 2, fy, x + w / 2 + 3, fy, x + w / 2, fy + 5, white);
      return;
    }
    case Grin: {
      int h = w * 3 / 4;
      // The ink shape is one pixel larger than the inside painted over it, which leaves an
      // outline. The tongue must follow, as it looks for the inside colour, and the straight upper
      // lip comes last to close the top edge.
      HalfEllipse(bmp, x, y - 3, w + 1, h + 1, false, ink);
      HalfEllipse(bmp, x, y - 3, w - 1, h - 1, false, mouthInside);
      RepaintCircle(bmp, x, y - 3 + h, w / 2 + 1, mouthInside, tongue);
      rectfill(bmp, x - w, y - 3, x + w, y - 2, Pack(ink));
      return;
    }
    case Oh:
      ellipsefill(bmp, x, y, w / 2 + 2, w / 2 + 3, Pack(ink));
      ellipsefill(bmp, x, y + 1, w / 2, w / 2 + 1, Pack(mouthInside));
      return;
    case Smirk:
      ThickLine(bmp, x - w * 2 / 3, y, x + w * 2 / 3, y - 1, 1, ink);
      ThickLine(bmp, x + w * 2 / 3, y - 1, x + w * 2 / 3 + 3, y - 4, 1, ink);
      return;
    case Teeth:
      RoundRect(bmp, x - w - 1, y - 5, x + w + 1, y + 5, 3, ink);
      rectfill(bmp, x - w + 1, y - 3, x + w - 1, y + 3, Pack(white));
      ThickLine(bmp, x - w + 1, y, x + w - 1, y, 0, ink);
      // The gaps between the teeth. With w = 10 they fall at x - 5, x and x + 5, which makes four
      // columns; the test against x + w - 1 keeps a line off the right edge.
      for (int tx = x - w + 5; tx < x + w - 1; tx += 5) ThickLine(bmp, tx, y - 3, tx, y + 3, 0, ink);
      return;
    case CatMouth:
      ThickArc(bmp, x - w / 2, y - 3, w / 2 + 1, w / 2 + 1, 136, 248, 0, ink);
      ThickArc(bmp, x + w / 2, y - 3, w / 2 + 1, w / 2 + 1, 136 + 56, 248 + 56, 0, ink);
      ThickLine(bmp, x, y - 6, x, y - 2, 0, ink);
      return;
    case Tongue: {
      ThickArc(bmp, x, y - w / 2, w, w * 2 / 3, 160, 224, 1, ink);
      int ty = y - w / 2 + w * 2 / 3;
      ellipsefill(bmp, x + 3, ty + 4, 5, 5, Pack(ink));
      ellipsefill(bmp, x + 3, ty + 4, 4, 4, Pack(tongue));
      // Drawn after the tongue so that the lip line crosses its top and the tongue seems to come
      // out from under it.
      rectfill(bmp, x - 2, ty - 1, x + 8, ty + 1, Pack(ink));
      ThickLine(bmp, x + 3, ty + 2, x + 3, ty + 5, 0, Darken(tongue, 60));
      return;
    }
    case Wavy:
      for (int i = 0; i < 4; i++) {
        // Multiplying before halving keeps the ends exact for an odd w too: with w = 5 the points
        // are 0, 2, 5, 7 and 10 pixels from the left end. Each piece starts at the height where
        // the last one stopped.
        int x0 = x - w + i * w / 2, x1 = x - w + (i + 1) * w / 2;
        ThickLine(bmp, x0, y + (i % 2 ? -2 : 2), x1, y + (i % 2 ? 2 : -2), 1, ink);
      }
      return;
    case Buck:
      ThickArc(bmp, x, y - 4, w + 2, 4, 168, 216, 0, ink);
      rectfill(bmp, x - 4, y - 1, x - 1, y + 5, Pack(ink));
      rectfill(bmp, x + 1, y - 1, x + 4, y + 5, Pack(ink));
      rectfill(bmp, x - 3, y, x - 1, y + 4, Pack(white));
      rectfill(bmp, x + 1, y, x + 3, y + 4, Pack(white));
      return;
  }
}

void DrawExtra(BITMAP* bmp, const Face& f, const Look& look) {
  int tx = f.topX, ty = f.topY;
  Rgb a = look.accent;
  switch (look.extra) {
    case NoExtra:
      return;
    case PartyHat:
      Triangle(bmp, tx - 11, ty + 4, tx + 11, ty + 4, tx + 4, ty - 15, a);
      // The stripe boxes are wider than the hat and rely on Repaint to touch only the hat's
      // colour, so the stripes end at its slanted sides. The hat has to be there first.
      Repaint(bmp, tx - 12, ty - 1, tx + 12, ty + 1, a, white);
      Repaint(bmp, tx - 12, ty - 8, tx + 12, ty - 6, a, white);
      circlefill(bmp, tx + 4, ty - 15, 3, Pack(yellow));
      return;
    case TopHat:
      rectfill(bmp, tx - 10, ty - 11, tx + 10, ty + 2, Pack(hatBlack));
      rectfill(bmp, tx - 10, ty - 3, tx + 10, ty, Pack(a));
      RoundRect(bmp, tx - 16, ty + 1, tx + 16, ty + 5, 2, hatBlack);
      return;
    case Bow: {
      int bx = f.cx + f.halfW * 2 / 3, by = ty + 5;
      Triangle(bmp, bx, by, bx - 10, by - 7, bx - 10, by + 7, a);
      Triangle(bmp, bx, by, bx + 10, by - 7, bx + 10, by + 7, a);
      circlefill(bmp, bx, by, 3, Pack(Darken(a, 60)));
      return;
    }
    case Headphones: {
      Rgb band = {70, 70, 86};
      // The band is an arch around the sides of the head that passes 3 pixels above topY. The ear
      // pieces are drawn after it and hide its ends.
      ThickArc(bmp, f.cx, f.sideY, f.halfW + 3, f.sideY - ty + 3, 8, 120, 1, band);
      RoundRect(bmp, f.cx - f.halfW - 6, f.sideY - 9, f.cx - f.halfW + 3, f.sideY + 9, 3, a);
      RoundRect(bmp, f.cx + f.halfW - 3, f.sideY - 9, f.cx + f.halfW + 6, f.sideY + 9, 3, a);
      return;
    }
    case Crown: {
      // Pairs of x and y, going round the crown from its lower left corner. The 7 passed to
      // polygon is the number of points and must match this list.
      int pts[] = {tx - 12, ty + 4, tx + 12, ty + 4, tx + 12, ty - 9, tx + 6, ty - 2,
                   tx, ty - 12, tx - 6, ty - 2, tx - 12, ty - 9};
      polygon(bmp, 7, pts, Pack(gold));
      circlefill(bmp, tx, ty + 1, 2, Pack(red));
      circlefill(bmp, tx - 7, ty + 1, 1, Pack(sky));
      circlefill(bmp, tx + 7, ty + 1, 1, Pack(sky));
      return;
    }
    case Beanie:
      HalfEllipse(bmp, tx, ty + 8, 20, 15, true, a);
      Repaint(bmp, tx - 20, ty - 2, tx + 20, ty, a, Lighten(a, 90));
      RoundRect(bmp, tx - 21, ty + 4, tx + 21, ty + 10, 3, Darken(a, 50));
      circlefill(bmp, tx, ty - 8, 4, Pack(white));
      return;
    case Propeller:
      HalfEllipse(bmp, tx, ty + 5, 15, 11, true, a);
      Repaint(bmp, tx - 4, ty - 7, tx + 4, ty + 5, a, red);
      ThickLine(bmp, tx, ty - 6, tx, ty - 10, 0, ink);
      ellipsefill(bmp, tx - 8, ty - 11, 8, 2, Pack(yellow));
      ellipsefill(bmp, tx + 8, ty - 11, 8, 2, Pack(red));
      circlefill(bmp, tx, ty - 11, 2, Pack(ink));
      return;
    case Antennae:
      if (look.kind == Robot || look.kind == Astronaut) {
        // A robot's antenna stands upright in the middle of its head; an astronaut's starts 16
        // pixels to the right and 6 lower, where the helmet curves down, and leans outwards by 4.
        int ax = look.kind == Robot ? tx : tx + 16, base = look.kind == Robot ? ty : ty + 6;
        int lean = look.kind == Robot ? 0 : 4, rise = look.kind == Robot ? 12 : 8;
        ThickLine(bmp, ax, base, ax + lean, base - rise, 1, {90, 90, 110});
        circlefill(bmp, ax + lean, base - rise - 2, 4, Pack(a));
        circlefill(bmp, ax + lean - 1, base - rise - 3, 1, Pack(white));
      } else {
        ThickLine(bmp, tx - 8, ty + 4, tx - 15, ty - 8, 1, look.body);
        ThickLine(bmp, tx + 8, ty + 4, tx + 15, ty - 8, 1, look.body);
        circlefill(bmp, tx - 15, ty - 9, 4, Pack(a));
        circlefill(bmp, tx + 15, ty - 9, 4, Pack(a));
      }
      return;
    case Flower: {
      int fx = f.cx - f.halfW * 2 / 3 + 2, fy = ty + 8;
      for (int k = 0; k < 5; k++) {
        int px, py;
        // Five petals, 51 steps apart out of 256, which is close to a fifth of a turn; 64 puts the
        // first one at the top.
        ArcPoint(fx, fy, 6, 6, 64 + k * 51, &px, &py);
        circlefill(bmp, px, py, 4, Pack(a));
      }
      // Yellow petals get a white middle, since a yellow one would vanish among them.
      circlefill(bmp, fx, fy, 3, Pack(Match(a, yellow) ? white : yellow));
      return;
    }
    case Halo:
      EllipseRing(bmp, tx, ty - 4, 16, 5, 11, 2, ty - 10, ty + 2, gold);
      return;
    case Horns:
      Triangle(bmp, tx - 17, ty + 10, tx - 7, ty + 4, tx - 20, ty - 8, a);
      Triangle(bmp, tx + 17, ty + 10, tx + 7, ty + 4, tx + 20, ty - 8, a);
      return;
    case Mustache: {
      Rgb hair = {92, 56, 36};
      // Three pixels below the midpoint of eyes and mouth. Both heights have been shifted by the
      // same amount by now, so the midpoint has moved with them.
      int my = (f.eyeY + f.mouthY) / 2 + 3;
      ellipsefill(bmp, f.cx - 6, my, 7, 3, Pack(hair));
      ellipsefill(bmp, f.cx + 6, my, 7, 3, Pack(hair));
      circlefill(bmp, f.cx - 13, my - 2, 2, Pack(hair));
      circlefill(bmp, f.cx + 13, my - 2, 2, Pack(hair));
      return;
    }
    case Headband: {
      int by = f.eyeY - f.eyeSize - 10;
      // The box spans the whole cell and relies on Repaint to change only the body colour, which
      // fits the band to the head and leaves eyes and outlines alone. For the Cat it covers rows
      // 32 to 37 before the shift.
      Repaint(bmp, 0, by, 87, by + 5, look.body, a);
      int kx = f.cx + f.halfW;
      Triangle(bmp, kx - 2, by + 2, kx + 8, by - 4, kx + 6, by + 4, a);
      Triangle(bmp, kx - 2, by + 3, kx + 9, by + 6, kx + 4, by + 10, a);
      return;
    }
    case Eyepatch: {
      int ex = f.cx + f.eyeGap;
      ThickLine(bmp, f.cx - f.halfW + 4, f.eyeY - f.eyeSize - 8, f.cx + f.halfW - 2, f.eyeY - 3, 1, ink);
      // Covers the right eye that DrawEyes has already drawn; the patch is wider than that eye by
      // 2 pixels on each side.
      ellipsefill(bmp, ex, f.eyeY, f.eyeSize + 3, f.eyeSize + 2, Pack(ink));
      return;
    }
    case Sprout: {
      Rgb leaf = {92, 196, 84};
      ThickLine(bmp, tx, ty + 2, tx, ty - 8, 1, Darken(leaf, 60));
      ellipsefill(bmp, tx - 7, ty - 9, 7, 3, Pack(leaf));
      ellipsefill(bmp, tx + 7, ty - 12, 7, 3, Pack(leaf));
      return;
    }
  }
}

// One avatar, by its index among the cells that the roster gives an enemy.
void DrawAvatar(BITMAP* cell, int index) {
  // Past the 64th avatar the looks start over, so index 64 is drawn like index 0.
  const Look& look = looks[index % 64];
  // Drawn with room above and below, then centred in the cell, so that tall
  // hats and long ears never touch its edges.
  const int room = 32;
  BITMAP* tall = create_bitmap_ex(24, avatarCell, avatarCell + 2 * room);
  clear_to_color(tall, Pack(maskRgb));
  // Shares its pixels with tall, so what is drawn here at row y appears there at row y + 32, and
  // body and face are clipped to the middle square.
  BITMAP* middle = create_sub_bitmap(tall, 0, room, avatarCell, avatarCell);
  Face f = DrawBody(middle, look);
  if (look.blush) {
    // The cheeks go just outside and below the eyes: for the Kid 12 + 6 + 3 = 21 to each side and
    // 11 rows down, at (23, 63) and (65, 63). They come before the eyes and mouth, which may
    // overlap them.
    int dx = f.eyeGap + f.eyeSize + 3, y = f.eyeY + f.eyeSize + 5;
    RepaintCircle(middle, f.cx - dx, y, 4, look.body, blushPink);
    RepaintCircle(middle, f.cx + dx, y, 4, look.body, blushPink);
  }
  DrawEyes(middle, f, look);
  DrawMouth(middle, f, look);
  // Only the view goes away here; the picture stays in tall. Allegro wants a sub-bitmap destroyed
  // before its parent.
  destroy_bitmap(middle);
  // Headgear may reach above the cell's middle square, into the room.
  f.eyeY += room, f.mouthY += room, f.topY += room, f.sideY += room;
  DrawExtra(tall, f, look);
  // Runs once the figure is complete, headgear included, and before the measuring below, which
  // must see its result.
  Finish(tall, look.body, ink, 2, 2, 3);

  // These start outside the picture so that the first pixel found replaces both. Rows are visited
  // downwards, so bottom can simply take the latest one.
  int top = tall->h, bottom = -1;
  for (int y = 0; y < tall->h; y++)
    for (int x = 0; x < tall->w; x++)
      if (!Match(ReadColour(tall, x, y), maskRgb)) {
        if (y < top) top = y;
        bottom = y;
      }
  int height = bottom - top + 1;
  // With an 88-pixel cell, a figure on rows 40 to 109 is 70 high, so copying starts at 40 - 9 = 31
  // and leaves 9 rows free above and below. One higher than 86 is aligned by its bottom instead,
  // which lands on row 86, and whatever does not fit is lost at the top.
  int from = height <= avatarCell - 2 ? top - (avatarCell - height) / 2 : bottom - (avatarCell - 2);
  // The cell still holds the previous avatar, and blit clips rows that lie outside tall, so those
  // rows must already have the mask colour.
  clear_to_color(cell, Pack(maskRgb));
  blit(tall, cell, 0, from, 0, 0, avatarCell, avatarCell);
  destroy_bitmap(tall);
}

// The avatar of every enemy without a picture of its own.
void DrawNoPicture(BITMAP* cell) {
  Rgb shape = {150, 156, 170}, mark = {236, 238, 244};
  clear_to_color(cell, Pack(maskRgb));
  // Head and shoulders reach only from row 14 to row 84, so this one is drawn straight into the
  // cell without extra room.
  HalfEllipse(cell, 44, 84, 34, 28, true, shape);
  circlefill(cell, 44, 36, 22, Pack(shape));
  // The question mark: a hook, a stem and a dot.
  ThickArc(cell, 44, 30, 8, 8, -64, 160, 2, mark);
  ThickLine(cell, 44, 38, 44, 43, 2, mark);
  circlefill(cell, 44, 50, 3, Pack(mark));
  Finish(cell, shape, {70, 74, 86}, 2, 2, 3);
}

}  // namespace

void DrawAvatarSheet(BITMAP* sheet) {
  // Cells that no enemy uses are skipped below and keep this mask colour.
  clear_to_color(sheet, Pack(maskRgb));
  int uses[sheetRows][sheetColumns] = {};
  // Several enemies may share a cell, which is still drawn once. The row and column index the
  // array unchecked, so the roster must stay inside the sheet.
  for (const RosterRow& row : roster) uses[row.sheetRow][row.column]++;
  BITMAP* cell = create_bitmap_ex(24, avatarCell, avatarCell);
  // Counts only the creatures drawn, so skipped cells and the "no picture" cell use up no look.
  // Putting a new cell into use shifts the looks of all cells after it.
  int next = 0;
  for (int r = 0; r < sheetRows; r++)
    for (int c = 0; c < sheetColumns; c++) {
      // Tested first, so this cell is drawn even if no roster row points to it, and it never gets
      // a creature.
      if (c == defaultColumn && r == defaultSheetRow)
        DrawNoPicture(cell);
      else if (uses[r][c] > 0)
        DrawAvatar(cell, next++);
      else
        continue;
      // Each avatar is made in a bitmap of its own and then copied, so no shape can spill into a
      // neighbouring cell.
      blit(cell, sheet, 0, 0, c * avatarCell, r * avatarCell, avatarCell, avatarCell);
    }
  destroy_bitmap(cell);
}
