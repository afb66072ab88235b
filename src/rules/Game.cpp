// The rules of the game: start-up, the steps of a tick and of a frame in their
// fixed order, the hit tests, the camera offset and the tiled background.
#include "Game.h"

#include <allegro.h>
#include <unistd.h>

#include <cfloat>
#include <climits>
#include <cstdio>

#include "AssetCheck.h"
#include "Desktop.h"
#include "Music.h"
#include "Pause.h"
#include "Present.h"

// The hit tests add in single precision and compare at the boxes' very edges:
// float sums must be rounded to float, as SSE arithmetic does, not kept in
// x87's wider registers (a 32-bit x86 build needs -msse2 -mfpmath=sse).
static_assert(FLT_EVAL_METHOD == 0, "float arithmetic must be evaluated in float");

std::atomic<int> counter{0};

void IncrementCounter() { counter.fetch_add(1); }

namespace {

constexpr float driftSpeed = 0.8f;
constexpr float fastDriftSpeed = 10.0f;

// Every sound plays once, at full volume, centred, at its own pitch.
void PlaySound(SAMPLE* sound) { play_sample(sound, 255, 128, 1000, 0); }

std::string WorkingDirectory() {
  char dir[PATH_MAX];
  return getcwd(dir, sizeof dir) ? dir : ".";
}

// The message for an asset that cannot be used: the file, where it was looked
// for, what is wrong with it, and what to do about it. A file the system
// would not open or read ("the system would not open it: Too many open
// files") is not a damaged one: the system's reason is all there is to say.
std::string AssetFailure(const char* file, const std::string& reason) {
  const char* remedy = reason == "missing"
                           ? "; run the game from the folder that holds its files, as the "
                             "installed subwave and scripts/play do"
                       : reason.rfind("cannot be ", 0) == 0 || reason.rfind("the system ", 0) == 0
                           ? ""
                           : "; reinstall the game, or remake its files with cmake --build build";
  return std::string("\"") + file + "\" in " + WorkingDirectory() + ": " + reason + remedy;
}

std::string SizeFailure(const char* file, BITMAP* bmp, const char* wanted) {
  return AssetFailure(file, "the picture is " + std::to_string(bmp->w) + " x " +
                                std::to_string(bmp->h) + " pixels; the game needs " + wanted);
}

std::string LoadPicture(const char* file, BITMAP** into) {
  std::string reason = LoadBitmapFile(file, into);
  return reason.empty() ? "" : AssetFailure(file, reason);
}

std::string LoadPictures(Game& game) {
  std::string failure = LoadPicture("subscribers.bmp", &game.subscriberSheet);
  if (failure.empty()) failure = LoadPicture("icecream.bmp", &game.playerImage);
  if (failure.empty()) failure = LoadPicture("space.bmp", &game.backgroundImage);
  if (!failure.empty()) return failure;
  // What the game cuts from each picture must be there.
  if (game.subscriberSheet->w < sheetColumns * avatarCell ||
      game.subscriberSheet->h < sheetRows * avatarCell)
    return SizeFailure("subscribers.bmp", game.subscriberSheet, "at least 880 x 616");
  if (game.playerImage->w < 47 || game.playerImage->h < 21)
    return SizeFailure("icecream.bmp", game.playerImage, "at least 47 x 21");
  // A larger background tiles all the same, each tile drawn over the last.
  if (game.backgroundImage->w < game.system.Scrw() || game.backgroundImage->h < game.system.Scrh())
    return SizeFailure("space.bmp", game.backgroundImage, "at least 480 x 360");
  PrepareBackground(game.backgroundImage,
                    BackgroundCoversEveryFrame(game.backgroundImage, &game.system));
  return "";
}

std::string LoadSounds(Game& game) {
  const char* tune = "RPGMXP-Negative01.mid";
  std::string reason = LoadMidiFile(tune, &game.music);
  if (!reason.empty()) return AssetFailure(tune, reason);

  struct {
    const char* file;
    SAMPLE** into;
  } samples[] = {{"RPGM2k-dark6.wav", &game.shotSound},
                 {"RPGM2k-explode2.wav", &game.explosionSound}};
  for (auto& s : samples) {
    reason = LoadSampleFile(s.file, s.into);
    if (!reason.empty()) return AssetFailure(s.file, reason);
  }
  return "";
}

bool SteeringKeyDown() {
  return key[KEY_W] || key[KEY_S] || key[KEY_A] || key[KEY_D] || key[KEY_UP] || key[KEY_DOWN] ||
         key[KEY_LEFT] || key[KEY_RIGHT];
}

// A text in the score's yellow, from x or centred on it, where it can show.
void WriteText(BITMAP* dest, const char* text, int x, int y, bool centred) {
  if (!TextWithin(dest, font, text_length(font, text), x, y, centred)) return;
  int yellow = makecol(255, 255, 0);
  if (centred)
    textout_centre_ex(dest, font, text, x, y, yellow, -1);
  else
    textout_ex(dest, font, text, x, y, yellow, -1);
}

}  // namespace

std::string StartUp(Game& game) {
  game.quit = false;
  game.buffer = create_bitmap(game.system.Scrw(), game.system.Scrh());
  if (!game.buffer) return "no memory for the back buffer";
  std::string failure = LoadPictures(game);
  if (failure.empty()) failure = LoadSounds(game);
  if (!failure.empty()) return failure;
  game.score = 0;
  game.gameTime = 0.0;
  // The enemies were made empty with the game; the player takes the first
  // random height, then each enemy takes the next one in order.
  game.player.Setup(-1);
  game.theEnd = false;
  for (int i = 0; i < subscriberAmt; ++i) game.enemies[i].Setup(i);
  play_midi(game.music, 1);
  // The library has read the patch index and the patches by now.
  RemoveTemporaryPatchIndex();
  return "";
}

void ReadWindowAndQuitKeys(Game& game) {
  // Window or full screen, once per press of F5.
  bool f5 = key[KEY_F5];
  if (f5 && !game.f5Down && !game.system.ToggleFullscreen()) {
    game.screenLost = true;
    game.quit = true;
  }
  game.f5Down = f5;

  // Quit, by key, by the window's close button or by a signal: the rest of
  // this batch and one more frame still run.
  if (key[KEY_F4] || key[KEY_ESC] || QuitRequested()) game.quit = true;
}

void RunTick(Game& game) {
  ReadWindowAndQuitKeys(game);

  Hobo& player = game.player;
  // Steering: up wins over down, left over right.
  if ((key[KEY_W] || key[KEY_UP]) && player.Exists())
    player.Move(8);
  else if ((key[KEY_S] || key[KEY_DOWN]) && player.Exists())
    player.Move(2);
  if ((key[KEY_A] || key[KEY_LEFT]) && player.Exists())
    player.Move(4);
  else if ((key[KEY_D] || key[KEY_RIGHT]) && player.Exists())
    player.Move(6);

  // Drag only when no steering key at all is down, alive or not.
  if (!SteeringKeyDown()) player.DecreaseSpeed();

  // Fire: one shot in flight at a time, from where the player is before it moves.
  if ((key[KEY_SPACE] || key[KEY_RCONTROL]) && player.Exists() && !game.bullet.Exists()) {
    game.bullet.Shoot(player.X(), player.Y(), player.W(), player.H());
    PlaySound(game.shotSound);
  }

  // The whole wave shares one drift speed; Enter makes it fly past.
  float drift = key[KEY_ENTER] ? fastDriftSpeed : driftSpeed;
  for (Hobo& enemy : game.enemies) enemy.SetVelocity(drift);

  // The camera follows the player as it was before this tick's move.
  UpdateOffset(&game.offsetX, &game.offsetY, &player, &game.system);

  if (player.Exists()) player.Update();
  if (game.bullet.Exists()) game.bullet.Move();

  // Each enemy drifts, then meets the shot, then the player.
  for (Hobo& enemy : game.enemies) {
    enemy.NPCMove();
    if (Collision(&enemy, &game.bullet) && enemy.Exists() && game.bullet.Exists()) {
      enemy.BlowUp(game.gameTime);
      game.bullet.BlowUp();
      game.score += 1;
      PlaySound(game.explosionSound);
    }
    if (Collision(&player, &enemy) && enemy.Exists() && player.Exists()) {
      game.score -= 1;
      player.BlowUp(game.gameTime);
      enemy.BlowUp(game.gameTime);
      PlaySound(game.explosionSound);
    }
  }

  game.gameTime += 1.0;
  counter.fetch_sub(1);

  // The player comes back where it started, respawnTicks after its destruction.
  if (!player.Exists() && game.gameTime >= static_cast<double>(player.TimeOfDeath() + respawnTicks))
    player.Respawn();

  // The end: the last enemy is far enough behind the player.
  if (static_cast<double>(player.X()) - 480 > game.enemies[subscriberAmt - 1].X())
    game.theEnd = true;
}

void ComposeFrame(Game& game, const char* caption) {
  BITMAP* buffer = game.buffer;
  DrawBackground(buffer, game.backgroundImage, &game.system, game.offsetX, game.offsetY);

  // Every drawing over the background names its area first (DrawingWithin):
  // while the camera stands still, the next frame's tiles go back only there.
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
  // In the middle; its row falls between the end line and the final score of
  // the end screen.
  if (caption) WriteText(buffer, caption, cx, cy, true);
  FrameDrawn(buffer);
}

void DrawFrame(Game& game, const char* caption) {
  // The old text calls' background, kept transparent like every text we draw.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  text_mode(-1);
#pragma GCC diagnostic pop
  WaitForRetrace();
  acquire_screen();
  ComposeFrame(game, caption);
  // The screen is looked up afresh: a mode switch replaces it.
  PresentFrame(game.buffer);
  release_screen();
}

void RunPass(Game& game) {
  // Nothing due yet: give the core back for a moment rather than spin.
  if (counter.load() <= 0) rest(1);
  // After a stop from outside, the ticks that piled up in it are the pause's
  // to drop, not this batch's to run.
  for (int ran = 0; ran < maxTicksPerPass && counter.load() > 0 && !ContinuedAfterStop(); ++ran) {
    RunTick(game);
    if (game.screenLost) return;
  }
  DrawFrame(game);
}

void ShutDown(Game& game) {
  RemoveTemporaryPatchIndex();
  PrepareBackground(nullptr, false);
  BITMAP* bitmaps[] = {game.buffer, game.subscriberSheet, game.playerImage, game.backgroundImage};
  for (BITMAP* bmp : bitmaps)
    if (bmp) destroy_bitmap(bmp);
  game.buffer = game.subscriberSheet = game.playerImage = game.backgroundImage = nullptr;
  if (game.music) destroy_midi(game.music);
  if (game.shotSound) destroy_sample(game.shotSound);
  if (game.explosionSound) destroy_sample(game.explosionSound);
  game.music = nullptr;
  game.shotSound = game.explosionSound = nullptr;
}

namespace {

// Closed boxes: touching counts. Box a's far edges are single-precision sums,
// box b's are exact: a hit at the very edge depends on it.
template <typename A, typename B>
bool Overlap(const A* a, const B* b) {
  if (!(a->X() + static_cast<float>(a->W()) >= b->X())) return false;
  if (!(static_cast<double>(b->X()) + b->W() >= a->X())) return false;
  if (!(a->Y() + static_cast<float>(a->H()) >= b->Y())) return false;
  if (!(static_cast<double>(b->Y()) + b->H() >= a->Y())) return false;
  return true;
}

}  // namespace

bool Collision(const Hobo* ship, const Bullet* bullet) { return Overlap(bullet, ship); }

bool Collision(const Hobo* first, const Hobo* second) { return Overlap(first, second); }

void UpdateOffset(float* offsetX, float* offsetY, const Hobo* player, const System* system) {
  // The reference point is half a ship left of and above the ship's corner,
  // not its centre: that is where the camera is meant to sit.
  *offsetX = static_cast<float>((player->X() - player->W() * 0.5) - system->Scrw() * 0.5);
  *offsetY = static_cast<float>((player->Y() - player->H() * 0.5) - system->Scrh() * 0.5);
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
  // UpdateOffset's reach for any ship strictly inside the playfield: from half
  // a screen and half the field left of (above) it to the field's far edge
  // less half a screen.
  double sw = system->Scrw(), sh = system->Scrh();
  double minX = -0.5 * fieldW - 0.5 * sw, maxX = fieldW - 0.5 * sw;
  double minY = -0.5 * fieldH - 0.5 * sh, maxY = fieldH - 0.5 * sh;
  // The tiles, a screen apart and at least a screen in size, leave no gap, and
  // reach the frame's edges while the offset stays within a screen before the
  // background's start and the background's size after it.
  return background->w >= sw && background->h >= sh && minX >= -sw && maxX <= background->w &&
         minY >= -sh && maxY <= background->h;
}
