// A reader of 16-bit PCM WAV files for the content tests.
#include "WavFile.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {

// The top byte is widened before its shift: as a plain int, a byte of 0x80 or more moved up 24
// bits would not fit.
uint32_t ReadLe32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint16_t ReadLe16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

}  // namespace

// A path that cannot be opened gives an empty vector, which ReadWav then reports as not a RIFF
// WAVE file.
std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

double WavFile::MeasureRms(int from, int to) const {
  if (from < 0) from = 0;
  if (to > CountFrames()) to = CountFrames();
  // Also covers a file without channels, whose frame count is 0, so the division below never meets
  // a zero.
  if (to <= from) return 0;
  double sum = 0;
  for (size_t i = static_cast<size_t>(from) * channels; i < static_cast<size_t>(to) * channels; i++)
    sum += static_cast<double>(samples[i]) * samples[i];
  // Samples that are all 16384 or -16384 give 0.5.
  return std::sqrt(sum / ((to - from) * static_cast<double>(channels))) / 32768.0;
}

WavFile ReadWav(const std::string& path) {
  WavFile wav;
  std::vector<uint8_t> b = ReadBytes(path);
  if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) || std::memcmp(b.data() + 8, "WAVE", 4)) {
    wav.problem = "not a RIFF WAVE file";
    return wav;
  }
  size_t at = 12, dataAt = 0, dataSize = 0;
  bool fmtSeen = false;
  while (at + 8 <= b.size()) {
    uint32_t size = ReadLe32(&b[at + 4]);
    if (!std::memcmp(&b[at], "fmt ", 4) && at + 8 + 16 <= b.size()) {
      wav.format = ReadLe16(&b[at + 8]);
      wav.channels = ReadLe16(&b[at + 10]);
      wav.rate = static_cast<int>(ReadLe32(&b[at + 12]));
      wav.bits = ReadLe16(&b[at + 22]);
      // Only half the answer: the data chunk below must confirm it. 12 + 8 + 16 + 8 puts the data
      // at byte 44.
      wav.canonicalHeader = at == 12 && size == 16;
      fmtSeen = true;
    } else if (!std::memcmp(&b[at], "data", 4)) {
      dataAt = at + 8;
      // A recorder stopped by a signal may leave the size unwritten.
      dataSize = size <= b.size() - dataAt ? size : b.size() - dataAt;
      // A size cut down above still yields samples, but the header no longer counts as canonical.
      wav.canonicalHeader = wav.canonicalHeader && dataAt == 44 && ReadLe32(&b[4]) == b.size() - 8 &&
                            size == b.size() - 44;
      break;
    }
    // An odd chunk is followed by a pad byte that its size leaves out: size 5 moves on 14 bytes.
    at += 8 + size + (size & 1);
  }
  if (!fmtSeen || !dataAt) {
    wav.problem = "no fmt or no data chunk";
    return wav;
  }
  if (wav.format != 1 || wav.bits != 16 || wav.channels < 1) {
    wav.problem = "not 16-bit PCM";
    return wav;
  }
  // An odd last byte is dropped.
  wav.samples.resize(dataSize / 2);
  for (size_t i = 0; i < wav.samples.size(); i++) wav.samples[i] = static_cast<int16_t>(ReadLe16(&b[dataAt + 2 * i]));
  return wav;
}
