// subwave_content DIR: writes the game's six asset files into DIR.
#include <allegro.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "Content.h"
#include "Roster.h"

namespace {

// Produces each asset and stores it in the directory named on the command line. Pictures take a
// drawing function, a fresh bitmap and save_bmp, while the tune and the sounds arrive as finished
// bytes for WriteFile. main has to start Allegro before the first bitmap is created, and it turns
// the collected results into the exit status.
bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose runs even after a short write, and its result counts because buffered bytes may fail
  // only when they are flushed.
  return std::fclose(f) == 0 && ok;
}

// Draws one picture into a fresh 24-bit bitmap and saves it as a BMP.
bool SavePicture(const std::string& path, int w, int h, void (*draw)(BITMAP*)) {
  BITMAP* bmp = create_bitmap_ex(24, w, h);
  if (!bmp) return false;
  draw(bmp);
  bool ok = save_bmp(path.c_str(), bmp, nullptr) == 0;
  destroy_bitmap(bmp);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DATA_DIR\n", argv[0]);
    return 2;
  }
  if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0) {
    std::fprintf(stderr, "subwave_content: Allegro would not start\n");
    return 1;
  }
  set_color_depth(24);
  std::string dir = argv[1];
  // Filling this table does the work, from top to bottom, so one failed file does not stop the
  // next.
  struct {
    const char* name;
    bool ok;
  } files[] = {
      {"subscribers.bmp", SavePicture(dir + "/subscribers.bmp", sheetColumns * avatarCell, sheetRows * avatarCell,
                                      DrawAvatarSheet)},
      {"icecream.bmp", SavePicture(dir + "/icecream.bmp", shipWidth, shipHeight, DrawShip)},
      {"space.bmp", SavePicture(dir + "/space.bmp", spaceWidth, spaceHeight, DrawStarfield)},
      {"RPGMXP-Negative01.mid", WriteFile(dir + "/RPGMXP-Negative01.mid", ComposeTune())},
      {"RPGM2k-dark6.wav", WriteFile(dir + "/RPGM2k-dark6.wav", MakeShotSound())},
      {"RPGM2k-explode2.wav", WriteFile(dir + "/RPGM2k-explode2.wav", MakeExplosionSound())},
  };
  int failed = 0;
  for (auto& f : files)
    if (!f.ok) {
      std::fprintf(stderr, "subwave_content: could not write %s/%s\n", dir.c_str(), f.name);
      failed++;
    }
  return failed ? 1 : 0;
}
