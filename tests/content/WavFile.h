// A reader of 16-bit PCM WAV files, strict about the header the game's own
// sounds must have and lenient enough for recordings cut off mid-stream.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct WavFile {
  std::string problem;  // empty when the file could be read
  bool canonicalHeader = false;  // RIFF, a 16-byte fmt chunk, then data at byte 44
  int format = 0, channels = 0, rate = 0, bits = 0;
  std::vector<int16_t> samples;  // interleaved

  int CountFrames() const { return channels ? static_cast<int>(samples.size()) / channels : 0; }
  double MeasureSeconds() const { return rate ? static_cast<double>(CountFrames()) / rate : 0; }
  // Root mean square of frames [from, to), in fractions of full scale.
  double MeasureRms(int from, int to) const;
};

WavFile ReadWav(const std::string& path);
std::vector<uint8_t> ReadBytes(const std::string& path);
