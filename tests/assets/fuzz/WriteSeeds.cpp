// Writes small valid files of one asset format into a directory, as seeds of
// that format's fuzz target: asset_seeds bitmap|sample|midi DIR
#include <cstdio>
#include <cstdlib>
#include <string>

#include "AssetSamples.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s bitmap|sample|midi DIR\n", argv[0]);
    return 2;
  }
  const std::string format = argv[1], dir = argv[2];
  int written = 0;
  auto write = [&](const Bytes& bytes, const char* extension) {
    std::string path = dir + "/seed" + std::to_string(written++) + extension;
    if (!WriteBytes(path, bytes)) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      std::exit(1);
    }
  };
  if (format == "bitmap") {
    for (PictureSpec spec :
         {PictureSpec{1, 1, 24}, PictureSpec{5, 3, 24}, PictureSpec{6, 2, 24, 0, 10},
          PictureSpec{3, 2, 8}, PictureSpec{7, 3, 8, 16}, PictureSpec{5, 3, 16},
          PictureSpec{5, 3, 32}, PictureSpec{33, 9, 8, 200}})
      write(MakeBitmap(spec), ".bmp");
  } else if (format == "sample") {
    for (SoundSpec spec :
         {SoundSpec{1, 8, 8000, 3}, SoundSpec{2, 8, 11025, 5}, SoundSpec{1, 16, 22050, 7},
          SoundSpec{2, 16, 44100, 4, true}, SoundSpec{1, 16, 22050, 6, false, 2}})
      write(MakeWave(spec), ".wav");
  } else if (format == "midi") {
    for (TuneSpec spec : {TuneSpec{0, 1}, TuneSpec{1, 2}, TuneSpec{1, 3, 480},
                          TuneSpec{1, 11, 96, 128}, TuneSpec{0, 1, 1, 5000}})
      write(MakeMidi(spec), ".mid");
  } else {
    std::fprintf(stderr, "unknown format %s\n", argv[1]);
    return 2;
  }
  return 0;
}
