// Start-up and shutdown of the game state: the back buffer, the six asset files (with what
// is wrong with one), the ships, the tune.
#include "Loading.h"

#include <allegro.h>
#include <unistd.h>

#include <climits>

#include "AssetCheck.h"
#include "Frame.h"
#include "Music.h"
#include "Present.h"

namespace {

std::string WorkingDirectory() {
  char dir[PATH_MAX];
  return getcwd(dir, sizeof dir) ? dir : ".";
}

// Where the file was looked for, what is wrong and what to do; a file the system would not
// open is not a damaged one, so its reason stands alone.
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

}  // namespace

std::string StartUp(Game& game) {
  game.quit = false;
  game.buffer = create_bitmap(game.system.Scrw(), game.system.Scrh());
  if (!game.buffer) return "no memory for the back buffer";
  std::string failure = LoadPictures(game);
  if (failure.empty()) failure = LoadSounds(game);
  if (!failure.empty()) return failure;
  StartGame(game);
  play_midi(game.music, 1);
  // The library has read the patch index and the patches by now.
  RemoveTemporaryPatchIndex();
  return "";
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
