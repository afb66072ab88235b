// Checks of the asset files before Allegro's loaders, which trust their input, read them;
// the checked bytes are the ones loaded.
#pragma once

#include <cstddef>
#include <string>

struct BITMAP;
struct SAMPLE;
struct MIDI;

// Empty when the file can be loaded safely, else what is wrong in words a player can act on
// ("cut off: 1,204 of 1,626,422 bytes"), without the path.
std::string CheckBitmapFile(const char* path);
std::string CheckSampleFile(const char* path);
std::string CheckMidiFile(const char* path);

// The same checks on a whole file's contents in memory (the fuzz targets).
std::string CheckBitmapBytes(const unsigned char* data, std::size_t size);
std::string CheckSampleBytes(const unsigned char* data, std::size_t size);
std::string CheckMidiBytes(const unsigned char* data, std::size_t size);

// Loads the very bytes checked, read once, so that a file changed meanwhile cannot escape;
// empty when *into holds it, else what is wrong or the system's reason.
std::string LoadBitmapFile(const char* path, BITMAP** into);
std::string LoadSampleFile(const char* path, SAMPLE** into);
std::string LoadMidiFile(const char* path, MIDI** into);

// The same check and load of a file's contents in memory (the fuzz targets).
std::string LoadBitmapBytes(const unsigned char* data, std::size_t size, BITMAP** into);
std::string LoadSampleBytes(const unsigned char* data, std::size_t size, SAMPLE** into);
std::string LoadMidiBytes(const unsigned char* data, std::size_t size, MIDI** into);

// Files above this many bytes are refused before they are read.
constexpr std::size_t assetMaxBytes = 64u << 20;
// Pictures wider or taller than this are refused.
constexpr int pictureMaxSide = 4096;
// A tune whose longest track runs more beats than this is refused: Allegro's
// midi_seek and get_midi_length step through every beat of it.
constexpr long tuneMaxBeats = 65536;
