// Checks of the asset files before Allegro's loaders read them: Allegro 4's
// loaders trust their input, and a damaged file must stop the game in order.
#pragma once

#include <string>

// Each returns an empty string when the file at path can be loaded safely, and
// otherwise what is wrong with it, in words a player can act on
// ("cut off: 1,204 of 1,626,422 bytes"). The path is not part of the text.
std::string CheckBitmapFile(const char* path);
std::string CheckSampleFile(const char* path);
std::string CheckMidiFile(const char* path);
