// The player's ship: an ice-cream cone on its side, scoops to the front,
// a waffle cone behind and a little rocket flame at its tip.
#include <allegro.h>

#include "Content.h"
#include "Paint.h"

void DrawShip(BITMAP* ship) {
  Rgb waffle = {230, 168, 86}, waffleLine = {184, 118, 54}, rim = {244, 196, 120};
  Rgb strawberry = {248, 146, 178}, mint = {164, 234, 196};
  Rgb flame = {252, 128, 40}, flameCore = {255, 226, 96};
  Rgb cherry = {220, 30, 52};
  clear_to_color(ship, Pack(maskRgb));

  // Everything stays a pixel inside the 47 x 21 box, so the outline fits too.
  Triangle(ship, 2, 10, 9, 6, 9, 14, flame);
  Triangle(ship, 5, 10, 10, 8, 10, 12, flameCore);

  Triangle(ship, 8, 10, 24, 3, 24, 17, waffle);
  for (int y = 0; y < shipHeight; y++)
    for (int x = 0; x < 26; x++)
      if ((x + y) % 4 == 0 || (x - y + 40) % 4 == 0) Repaint(ship, x, y, x, y, waffle, waffleLine);
  RoundRect(ship, 21, 3, 25, 17, 1, rim);

  circlefill(ship, 31, 10, 8, Pack(strawberry));
  // Drips of melted strawberry over the rim of the cone.
  circlefill(ship, 23, 5, 2, Pack(strawberry));
  circlefill(ship, 22, 12, 2, Pack(strawberry));
  circlefill(ship, 23, 15, 1, Pack(strawberry));
  circlefill(ship, 38, 10, 6, Pack(mint));
  circlefill(ship, 41, 5, 2, Pack(cherry));

  Emboss(ship, strawberry, 1, 2);
  Emboss(ship, mint, 1, 2);
  // Sprinkles on the strawberry scoop and a shine on each round part.
  const int sprinkles[][2] = {{27, 8}, {31, 5}, {33, 13}, {29, 14}, {32, 9}, {26, 11}};
  const Rgb sprinkleColours[] = {{255, 240, 120}, {120, 200, 255}, {255, 255, 255},
                                 {130, 230, 120}, {255, 170, 60},  {180, 140, 255}};
  for (int i = 0; i < 6; i++) putpixel(ship, sprinkles[i][0], sprinkles[i][1], Pack(sprinkleColours[i]));
  putpixel(ship, 28, 4, Pack(Lighten(strawberry, 200)));
  putpixel(ship, 29, 4, Pack(Lighten(strawberry, 200)));
  putpixel(ship, 37, 7, Pack(Lighten(mint, 200)));
  putpixel(ship, 40, 4, Pack(Lighten(cherry, 180)));
  Outline(ship, {70, 34, 46}, 1);
}
