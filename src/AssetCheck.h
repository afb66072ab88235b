// Checks of the asset files before Allegro's loaders read them: Allegro 4's
// loaders trust their input, and a damaged file must stop the game in order.
#pragma once

#include <cstddef>
#include <string>

// Each returns an empty string when the file at path can be loaded safely, and
// otherwise what is wrong with it, in words a player can act on
// ("cut off: 1,204 of 1,626,422 bytes"). The path is not part of the text.
std::string CheckBitmapFile(const char* path);
std::string CheckSampleFile(const char* path);
std::string CheckMidiFile(const char* path);

// The same checks on a file's contents already in memory, for callers that
// hold the bytes (the fuzz targets); size is the whole file's length.
std::string CheckBitmapBytes(const unsigned char* data, std::size_t size);
std::string CheckSampleBytes(const unsigned char* data, std::size_t size);
std::string CheckMidiBytes(const unsigned char* data, std::size_t size);

// Files above this many bytes are refused before they are read.
constexpr std::size_t assetMaxBytes = 64u << 20;
// Pictures wider or taller than this are refused.
constexpr int pictureMaxSide = 4096;
// A tune whose longest track runs more beats than this is refused: Allegro's
// midi_seek and get_midi_length step through every beat of it.
constexpr long tuneMaxBeats = 65536;
