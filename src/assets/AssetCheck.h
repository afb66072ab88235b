// Checks of the asset files before Allegro's loaders read them: Allegro 4's
// loaders trust their input, and a damaged file must stop the game in order.
// The game loads each file's checked bytes themselves, read once.
#pragma once

#include <cstddef>
#include <string>

struct BITMAP;
struct SAMPLE;
struct MIDI;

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

// Each reads the file at path once, checks its bytes and hands those very
// bytes to the library's loader from memory, so that a file changed in
// between cannot escape the checks; the memory is freed before it returns.
// An empty string when *into holds the loaded picture, sound or tune, and
// otherwise what is wrong, as the checks say it; a file that cannot be opened
// gives the system's reason ("cannot be opened: Permission denied", or, where
// the system is short of descriptors or memory, "the system would not open
// it: Too many open files").
std::string LoadBitmapFile(const char* path, BITMAP** into);
std::string LoadSampleFile(const char* path, SAMPLE** into);
std::string LoadMidiFile(const char* path, MIDI** into);

// The same check and load of a file's contents already in memory: the path
// the fuzz targets run.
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
