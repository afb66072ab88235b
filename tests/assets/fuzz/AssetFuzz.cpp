// libFuzzer target over one asset format: the game's own check-and-load of the
// bytes, then for each file it loads a read of all it loaded, compared with the file.
#include <allegro.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "AssetCheck.h"

// For the code that only compares what was loaded: it needs the sanitizers
// but would only slow the fuzzer down with coverage it does not use.
#define NO_COVERAGE __attribute__((no_sanitize("coverage")))

// Built once per format: ASSET_FORMAT is 1 for BMP, 2 for WAV, 3 for MIDI.
#if ASSET_FORMAT < 1 || ASSET_FORMAT > 3
#error "ASSET_FORMAT must be 1, 2 or 3"
#endif

namespace {

// Whether Allegro's timer and MIDI player run, so get_midi_length can play a
// tune through; they need the X11 system driver.
[[maybe_unused]] bool playerReady = false;

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "asset fuzz: %s\n", what.c_str());
  std::abort();
}

[[maybe_unused]] uint32_t ReadLe16(const uint8_t* p) { return p[0] | (p[1] << 8); }
[[maybe_unused]] uint32_t ReadLe32(const uint8_t* p) {
  return ReadLe16(p) | (uint32_t(ReadLe16(p + 2)) << 16);
}
[[maybe_unused]] uint32_t ReadBe16(const uint8_t* p) { return (p[0] << 8) | p[1]; }
[[maybe_unused]] uint32_t ReadBe32(const uint8_t* p) {
  return (uint32_t(ReadBe16(p)) << 16) | ReadBe16(p + 2);
}

#if ASSET_FORMAT == 1
// The 16-bit colour Allegro should make of pixel x of a row of the file.
NO_COVERAGE int ComputeFileColour(const uint8_t* data, const uint8_t* row, int bits, int x) {
  switch (bits) {
    case 8: {
      // Allegro keeps palettes in 6 bits a channel.
      const uint8_t* entry = data + 54 + 4 * row[x];
      return makecol16(_rgb_scale_6[entry[2] / 4], _rgb_scale_6[entry[1] / 4],
                       _rgb_scale_6[entry[0] / 4]);
    }
    case 16: {
      uint32_t w = ReadLe16(row + 2 * x);
      return makecol16(_rgb_scale_5[(w >> 10) & 31], _rgb_scale_5[(w >> 5) & 31],
                       _rgb_scale_5[w & 31]);
    }
    case 24:
      return makecol16(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
    default:
      return makecol16(row[4 * x + 2], row[4 * x + 1], row[4 * x]);
  }
}

// Every pixel of Allegro's picture, and of a copy blitted from it, has the
// colour of the file's pixel.
NO_COVERAGE void ComparePixels(const uint8_t* data, BITMAP* bmp) {
  int width = bmp->w, height = bmp->h, bits = int(ReadLe16(data + 28));
  size_t stride = (size_t(width) * bits + 31) / 32 * 4;
  BITMAP* copy = create_bitmap(width, height);
  if (!copy) Fail("no memory for a copy of the picture");
  blit(bmp, copy, 0, 0, 0, 0, width, height);
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = data + ReadLe32(data + 10) + size_t(height - 1 - y) * stride;
    // Read straight from Allegro's rows, so that the sanitizer sees every byte.
    const uint16_t* line = reinterpret_cast<const uint16_t*>(bmp->line[y]);
    const uint16_t* copied = reinterpret_cast<const uint16_t*>(copy->line[y]);
    for (int x = 0; x < width; ++x) {
      int want = ComputeFileColour(data, row, bits, x);
      if (line[x] != want || copied[x] != want || getpixel(bmp, x, y) != want)
        Fail("pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") is " +
             std::to_string(line[x]) + ", the file says " + std::to_string(want));
    }
  }
  destroy_bitmap(copy);
}

void LoadAccepted(const uint8_t* data, size_t size) {
  BITMAP* bmp = nullptr;
  std::string problem = LoadBitmapBytes(data, size, &bmp);
  // Refused by the check, or passed by it and then refused by the loader.
  if (!bmp) {
    if (problem == "the picture could not be read")
      Fail("a picture the check passed does not load");
    return;
  }
  int width = int(ReadLe32(data + 18)), height = int(ReadLe32(data + 22));
  if (bmp->w != width || bmp->h != height || bitmap_color_depth(bmp) != 16)
    Fail("a picture loads as " + std::to_string(bmp->w) + " x " + std::to_string(bmp->h) +
         " at depth " + std::to_string(bitmap_color_depth(bmp)));
  ComparePixels(data, bmp);
  destroy_bitmap(bmp);
}

#elif ASSET_FORMAT == 2
void LoadAccepted(const uint8_t* data, size_t size) {
  SAMPLE* sample = nullptr;
  std::string problem = LoadSampleBytes(data, size, &sample);
  // Refused by the check, or passed by it and then refused by the loader.
  if (!sample) {
    if (problem == "the sound could not be read") Fail("a sound the check passed does not load");
    return;
  }
  // The check has walked these chunks already: each lies inside the file.
  // A reader that keeps to the format takes the first of each.
  uint32_t channels = 0, rate = 0, bits = 0, dataBytes = 0;
  const uint8_t* sound = nullptr;
  for (size_t pos = 12; pos + 8 <= size;
       pos += 8 + ReadLe32(data + pos + 4) + (ReadLe32(data + pos + 4) & 1)) {
    if (std::memcmp(data + pos, "fmt ", 4) == 0 && !channels) {
      channels = ReadLe16(data + pos + 10);
      rate = ReadLe32(data + pos + 12);
      bits = ReadLe16(data + pos + 22);
    } else if (std::memcmp(data + pos, "data", 4) == 0 && !sound) {
      dataBytes = ReadLe32(data + pos + 4);
      sound = data + pos + 8;
    }
  }
  uint32_t values = dataBytes / (bits / 8);
  if (sample->bits != int(bits) || (sample->stereo != 0) != (channels == 2) ||
      sample->freq != int(rate) || sample->len * channels != values)
    Fail("a sound loads as " + std::to_string(sample->len) + " frames of " +
         std::to_string(sample->bits) + " bits at " + std::to_string(sample->freq));
  for (uint32_t i = 0; i < values; ++i) {
    // Allegro keeps 16-bit sound unsigned.
    uint32_t want = bits == 8 ? sound[i] : ReadLe16(sound + 2 * i) ^ 0x8000;
    uint32_t got = bits == 8 ? static_cast<const uint8_t*>(sample->data)[i]
                             : static_cast<const uint16_t*>(sample->data)[i];
    if (got != want) Fail("sample value " + std::to_string(i) + " differs from the file");
  }
  destroy_sample(sample);
}

#elif ASSET_FORMAT == 3
// What Allegro's player and patch scan index by the file's bytes, so that the
// sanitizer sees any index past their ends.
int noteVoice[16][128];
int channelPatch[16];
char patchUsed[128];
char drumUsed[128];
int patchPitch[128];

// A variable-length quantity read the way Allegro reads one: with no limit on
// its length and no end to stop at.
unsigned long ReadVarLen(const unsigned char*& p) {
  unsigned long value = *p & 0x7F;
  while (*p & 0x80) value = (value << 7) + (*++p & 0x7F);
  ++p;
  return value;
}

// Steps through a track event by event as Allegro's player does, until the
// end-of-track event: reading what it reads, marking what it marks.
void PlayTrack(const unsigned char* p) {
  unsigned char runningStatus = 0;
  ReadVarLen(p);
  while (true) {
    unsigned char status = *p++;
    unsigned char first, second;
    if (status & 0x80) {
      if (status != 0xF0 && status != 0xF7 && status != 0xFF) runningStatus = status;
      first = p[0];
      second = p[1];
    } else {
      first = status;
      second = p[0];
      status = runningStatus;
      --p;
    }
    int channel = status & 0x0F;
    switch (status >> 4) {
      case 0x8:
      case 0x9:
        noteVoice[channel][first] = second;
        patchPitch[channelPatch[channel]] += 1;
        p += 2;
        break;
      case 0xA:
      case 0xB:
      case 0xE:
        p += 2;
        break;
      case 0xC:
        channelPatch[channel] = first;
        patchPitch[first] += 1;
        p += 1;
        break;
      case 0xD:
        p += 1;
        break;
      case 0xF:
        if (status == 0xF0 || status == 0xF7) {
          long length = long(ReadVarLen(p));
          for (long i = 0; i < length; ++i) patchPitch[0] += p[i] & 1;
          p += length;
        } else if (status == 0xFF) {
          unsigned char type = *p++;
          long length = long(ReadVarLen(p));
          if (type == 0x2F) return;
          if (type == 0x51) patchPitch[0] += p[0] + p[1] + p[2];
          p += length;
        } else if (status == 0xF2) {
          p += 2;
        } else if (status == 0xF3) {
          p += 1;
        }
        break;
    }
    ReadVarLen(p);
  }
}

// Steps through a whole track as Allegro's patch scan does, which starts with
// the first byte as an event and goes on past the end-of-track event.
void ScanPatches(const unsigned char* p, const unsigned char* end) {
  unsigned char runningStatus = 0;
  while (p < end) {
    unsigned char status = *p;
    if (status & 0x80) {
      ++p;
      if (status != 0xF0 && status != 0xF7 && status != 0xFF) runningStatus = status;
    } else {
      status = runningStatus;
    }
    switch (status >> 4) {
      case 0xC:
        patchUsed[*p++] = 1;
        break;
      case 0x9:
        if ((status & 0x0F) == 9) drumUsed[*p] = 1;
        p += 2;
        break;
      case 0x8:
      case 0xA:
      case 0xB:
      case 0xE:
        p += 2;
        break;
      case 0xD:
        p += 1;
        break;
      case 0xF:
        if (status == 0xF0 || status == 0xF7 || status == 0xFF) {
          if (status == 0xFF) ++p;
          long length = long(ReadVarLen(p));
          // Where Allegro's pointer would leave the track the scan ends; a
          // negative length takes it backwards, as it would take Allegro.
          if (length > end - p) return;
          p += length;
        } else if (status == 0xF2) {
          p += 2;
        } else if (status == 0xF3) {
          p += 1;
        }
        break;
    }
    if (p < end) ReadVarLen(p);
  }
}

void LoadAccepted(const uint8_t* data, size_t size) {
  MIDI* midi = nullptr;
  std::string problem = LoadMidiBytes(data, size, &midi);
  // Refused by the check, or passed by it and then refused by the loader.
  if (!midi) {
    if (problem == "the tune could not be read") Fail("a tune the check passed does not load");
    return;
  }
  int tracks = int(ReadBe16(data + 10));
  if (midi->divisions != int(ReadBe16(data + 12)))
    Fail("the tune's division differs from the file");
  size_t pos = 14;
  for (int t = 0; t < MIDI_TRACKS; ++t) {
    if (t >= tracks) {
      if (midi->track[t].data) Fail("the tune has more tracks than the file");
      continue;
    }
    uint32_t length = ReadBe32(data + pos + 4);
    if (midi->track[t].len != int(length) ||
        std::memcmp(midi->track[t].data, data + pos + 8, length) != 0)
      Fail("track " + std::to_string(t + 1) + " differs from the file");
    PlayTrack(midi->track[t].data);
    ScanPatches(midi->track[t].data, midi->track[t].data + length);
    pos += 8 + length;
  }
  if (playerReady) get_midi_length(midi);
  destroy_midi(midi);
}
#endif

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
#if ASSET_FORMAT == 3
  if (std::getenv("DISPLAY") && install_allegro(SYSTEM_AUTODETECT, &errno, std::atexit) == 0)
    playerReady = install_timer() == 0 && install_sound(DIGI_NONE, MIDI_NONE, nullptr) == 0;
  if (!playerReady) std::fprintf(stderr, "asset fuzz: no display, so no tune is played through\n");
#endif
  if (!system_driver && install_allegro(SYSTEM_NONE, &errno, std::atexit) != 0)
    Fail("Allegro does not start");
  set_color_depth(16);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  LoadAccepted(data, size);
  return 0;
}
