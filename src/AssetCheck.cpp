// Checks of the asset files before Allegro's loaders read them.
#include "AssetCheck.h"

#include <sys/stat.h>

#include <cstdio>

namespace {

// The first test that fails names the reason; stat follows symbolic links, so a link to a regular
// file passes.
std::string CheckReadable(const char* path) {
  struct stat st;
  if (stat(path, &st) != 0) return "missing";
  if (!S_ISREG(st.st_mode)) return "not a file";
  if (st.st_size == 0) return "empty";
  // Only opening shows whether this process may read the file: stat needs no read permission on
  // it.
  FILE* f = std::fopen(path, "rb");
  if (!f) return "cannot be read";
  std::fclose(f);
  return "";
}

}  // namespace

std::string CheckBitmapFile(const char* path) { return CheckReadable(path); }
std::string CheckSampleFile(const char* path) { return CheckReadable(path); }
std::string CheckMidiFile(const char* path) { return CheckReadable(path); }
