// The sound effects, synthesised in integers: a falling square-and-saw zap for
// the shot, filtered noise over a sinking thump for the explosion.
#include <cstdint>
#include <vector>

#include "Content.h"
#include "Random.h"

namespace {

// Samples in 1/32768ths of full scale, before normalising.
using Wave = std::vector<int64_t>;

void Put16(std::vector<uint8_t>& out, int v) {
  out.push_back(static_cast<uint8_t>(v & 0xff));
  out.push_back(static_cast<uint8_t>((v >> 8) & 0xff));
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; i++) out.push_back(static_cast<uint8_t>((v >> (8 * i)) & 0xff));
}

void PutTag(std::vector<uint8_t>& out, const char* tag) {
  for (int i = 0; i < 4; i++) out.push_back(static_cast<uint8_t>(tag[i]));
}

// Scales the peak to 0.9 of full scale and ramps both ends to exact zero, so
// the sound neither clips nor clicks.
std::vector<int16_t> Normalise(const Wave& wave, int fadeIn, int fadeOut) {
  int64_t peak = 1;
  for (int64_t v : wave) peak = v > peak ? v : (-v > peak ? -v : peak);
  const int64_t target = 29490;
  int n = static_cast<int>(wave.size());
  std::vector<int16_t> out(n);
  for (int i = 0; i < n; i++) {
    int64_t v = wave[i] * target / peak;
    if (i < fadeIn) v = v * i / fadeIn;
    if (n - 1 - i < fadeOut) v = v * (n - 1 - i) / fadeOut;
    out[i] = static_cast<int16_t>(v);
  }
  return out;
}

std::vector<uint8_t> EncodeWav(const std::vector<int16_t>& samples) {
  std::vector<uint8_t> out;
  uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
  PutTag(out, "RIFF");
  Put32(out, 36 + dataBytes);
  PutTag(out, "WAVE");
  PutTag(out, "fmt ");
  Put32(out, 16);
  Put16(out, 1);  // PCM
  Put16(out, 1);  // mono
  Put32(out, soundRate);
  Put32(out, soundRate * 2);
  Put16(out, 2);
  Put16(out, 16);
  PutTag(out, "data");
  Put32(out, dataBytes);
  for (int16_t s : samples) Put16(out, s);
  return out;
}

}  // namespace

std::vector<uint8_t> MakeShotSound() {
  const int n = soundRate * 16 / 100;
  Wave wave(n);
  uint32_t phase = 0, subPhase = 0;
  for (int i = 0; i < n; i++) {
    // Falls fast from 1.7 kHz towards 240 Hz, like a laser leaving the barrel.
    int64_t left = n - i;
    int64_t hz = 240 + (1700 - 240) * left * left / (static_cast<int64_t>(n) * n);
    phase += static_cast<uint32_t>(hz * 4294967296LL / soundRate);
    subPhase += static_cast<uint32_t>(hz * 4294967296LL / soundRate / 2);
    int64_t square = phase < 0x40000000u ? 20000 : -20000 / 3;
    int64_t saw = (static_cast<int64_t>(subPhase >> 16) - 32768) / 3;
    int64_t env = 32768 * left / n;
    wave[i] = (square + saw) * env / 32768 * left / n;
  }
  return EncodeWav(Normalise(wave, 44, 220));
}

std::vector<uint8_t> MakeExplosionSound() {
  const int n = soundRate * 80 / 100;
  Random random(0xb00aULL, 11);
  Wave wave(n);
  int64_t low1 = 0, low2 = 0;
  uint32_t thumpPhase = 0;
  for (int i = 0; i < n; i++) {
    int64_t left = n - i;
    int64_t noise = static_cast<int64_t>(random.Next() >> 16) - 32768;
    // The low-pass closes as the blast fades: from bright crack to rumble.
    int64_t cut = 1200 + 30000 * left * left / (static_cast<int64_t>(n) * n);
    low1 += (noise - low1) * cut / 65536;
    low2 += (low1 - low2) * cut / 65536;
    int64_t env = 32768 * left * left / (static_cast<int64_t>(n) * n);
    if (i < soundRate / 50) env = env * (2 * soundRate / 50 - i) / (soundRate / 50);
    int64_t sample = low2 * 3 * env / 32768;
    // A thump that sinks from 110 Hz to 35 Hz under the noise.
    int thumpLength = soundRate * 35 / 100;
    if (i < thumpLength) {
      int64_t rest = thumpLength - i;
      int64_t hz = 35 + 75 * rest / thumpLength;
      thumpPhase += static_cast<uint32_t>(hz * 4294967296LL / soundRate);
      int64_t tri = static_cast<int64_t>(thumpPhase >> 16);
      tri = tri < 32768 ? tri * 2 - 32768 : (65535 - tri) * 2 - 32768;
      sample += tri * rest / thumpLength * rest / thumpLength;
    }
    wave[i] = sample;
  }
  return EncodeWav(Normalise(wave, 66, 1100));
}
