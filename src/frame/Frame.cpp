// The frame's composition: the tiled background against the camera, the
// enemies, the player or its explosion, the shot and the texts, in that order.
#include "Frame.h"

#include <allegro.h>

#include <cstdio>

#include "Draw.h"

namespace {

// A text in the score's yellow, from x or centred on it.
void WriteText(BITMAP* dest, const char* text, int x, int y, bool centred) {
  int yellow = makecol(255, 255, 0);
  if (centred)
    DrawTextCentred(dest, font, text, x, y, yellow);
  else
    DrawText(dest, font, text, x, y, yellow);
}

}  // namespace

void ComposeFrame(Game& game, const char* caption) {
  BITMAP* buffer = game.buffer;
  DrawBackground(buffer, game.backgroundImage, &game.system, game.offsetX, game.offsetY);

  // Every drawing goes through Draw.h, which names its area: while the camera
  // stands still, the next frame's tiles go back only there.
  for (Hobo& enemy : game.enemies)
    enemy.Draw(buffer, game.subscriberSheet, game.offsetX, game.offsetY);

  if (game.player.Exists())
    game.player.Draw(buffer, game.playerImage, game.offsetX, game.offsetY);
  else
    game.player.AnimateExplosion(buffer, game.gameTime);

  if (game.bullet.Exists()) game.bullet.Draw(buffer);

  // Formatted here, not by the library's textprintf, which mallocs on every call.
  char scoreText[32];
  std::snprintf(scoreText, sizeof scoreText, "Score: %i", game.score);
  int cx = game.system.Scrw() / 2;
  int cy = game.system.Scrh() / 2;
  if (!game.theEnd) {
    WriteText(buffer, scoreText, 0, 0, false);
  } else {
    WriteText(buffer, " T  H  E   E  N  D ", cx, cy - 10, true);
    WriteText(buffer, scoreText, cx, cy + 10, true);
  }
  // Its row falls between the end screen's two lines.
  if (caption) WriteText(buffer, caption, cx, cy, true);
  FrameDrawn(buffer);
}

void DrawBackground(BITMAP* dest, BITMAP* background, const System* system, float offsetX,
                    float offsetY) {
  // Nine tiles, each corner truncated on its own, so one spacing in each
  // direction can come out a pixel short and the later tile covers it.
  int sw = system->Scrw();
  int sh = system->Scrh();
  Corner corners[9];
  int n = 0;
  for (int row = -1; row <= 1; ++row)
    for (int col = -1; col <= 1; ++col)
      corners[n++] = {static_cast<int>(col * sw - static_cast<double>(offsetX)),
                      static_cast<int>(row * sh - static_cast<double>(offsetY))};
  DrawTiles(dest, background, corners, n);
}

bool BackgroundCoversEveryFrame(const BITMAP* background, const System* system) {
  // UpdateOffset's reach for any ship strictly inside the playfield.
  double sw = system->Scrw(), sh = system->Scrh();
  double minX = -0.5 * fieldW - 0.5 * sw, maxX = fieldW - 0.5 * sw;
  double minY = -0.5 * fieldH - 0.5 * sh, maxY = fieldH - 0.5 * sh;
  // Tiles a screen apart and at least a screen in size leave no gap while the offset stays
  // within a screen before the background and its size after it.
  return background->w >= sw && background->h >= sh && minX >= -sw && maxX <= background->w &&
         minY >= -sh && maxY <= background->h;
}
