// Writes small valid files of one asset format into a directory, as seeds of
// that format's fuzz target: asset_seeds bitmap|sample|midi DIR
#include <cstdio>
#include <cstdlib>
#include <string>

#include "AssetSamples.h"

// Exits with 2 on a wrong argument count or an unknown format, before any file is written, and
// with 1 at the first file that fails.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s bitmap|sample|midi DIR\n", argv[0]);
    return 2;
  }
  const std::string format = argv[1], dir = argv[2];
  int written = 0;
  // The shared counter numbers the files in list order from seed0, so a second run produces the
  // same names.
  auto write = [&](const Bytes& bytes, const char* extension) {
    std::string path = dir + "/seed" + std::to_string(written++) + extension;
    if (!WriteBytes(path, bytes)) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      std::exit(1);
    }
  };
  if (format == "bitmap") {
    // Fields left out keep their defaults: the 3 x 2 picture has colours 0 and so a full 256-entry
    // palette. Five pixels at 24 bits take 15 bytes, padded to a row of 16.
    for (PictureLayout layout :
         {PictureLayout{1, 1, 24}, PictureLayout{5, 3, 24}, PictureLayout{6, 2, 24, 0, 10},
          PictureLayout{3, 2, 8}, PictureLayout{7, 3, 8, 16}, PictureLayout{5, 3, 16},
          PictureLayout{5, 3, 32}, PictureLayout{33, 9, 8, 200}})
      write(MakeBitmap(layout), ".bmp");
  } else if (format == "sample") {
    for (SoundLayout layout :
         {SoundLayout{1, 8, 8000, 3}, SoundLayout{2, 8, 11025, 5}, SoundLayout{1, 16, 22050, 7},
          SoundLayout{2, 16, 44100, 4, true}, SoundLayout{1, 16, 22050, 6, false, 2}})
      write(MakeWave(layout), ".wav");
  } else if (format == "midi") {
    // A delay of 128 is the smallest that needs two bytes at 7 bits each.
    for (TuneLayout layout : {TuneLayout{0, 1}, TuneLayout{1, 2}, TuneLayout{1, 3, 480},
                              TuneLayout{1, 11, 96, 128}, TuneLayout{0, 1, 1, 5000}})
      write(MakeMidi(layout), ".mid");
  } else {
    std::fprintf(stderr, "unknown format %s\n", argv[1]);
    return 2;
  }
  return 0;
}
