// Small valid BMP, WAV and MIDI files made in code, with what each holds.
#include "AssetSamples.h"

#include <cstdio>
#include <cstring>

using Byte = unsigned char;

// Overwrites two existing bytes and never grows the vector, so at + 1 must already lie inside it.
// Bits of value above the low 16 are dropped.
void PutLe16(Bytes& bytes, std::size_t at, unsigned value) {
  bytes[at] = value & 0xFF;
  bytes[at + 1] = (value >> 8) & 0xFF;
}

void PutLe32(Bytes& bytes, std::size_t at, unsigned value) {
  PutLe16(bytes, at, value & 0xFFFF);
  PutLe16(bytes, at + 2, value >> 16);
}

void PutBe16(Bytes& bytes, std::size_t at, unsigned value) {
  bytes[at] = (value >> 8) & 0xFF;
  bytes[at + 1] = value & 0xFF;
}

void PutBe32(Bytes& bytes, std::size_t at, unsigned value) {
  PutBe16(bytes, at, value >> 16);
  PutBe16(bytes, at + 2, value & 0xFFFF);
}

unsigned GetBe32(const Bytes& bytes, std::size_t at) {
  // The top byte is made unsigned before its shift because as an int a byte of 0x80 or more would
  // run into the sign bit. The smaller shifts fit an int.
  return (unsigned(bytes[at]) << 24) | (bytes[at + 1] << 16) | (bytes[at + 2] << 8) | bytes[at + 3];
}

// Splits value into groups of 7 bits, lowest first, putting each higher group in front with its
// top bit set to say that more follows. 200 leaves 0x48, then 1 goes in front as 0x81, giving 81
// 48. Zero still gives one byte.
Bytes EncodeVarLen(unsigned value) {
  Bytes out{Byte(value & 0x7F)};
  while (value >>= 7) out.insert(out.begin(), Byte(0x80 | (value & 0x7F)));
  return out;
}

namespace {

void Append(Bytes& to, const Bytes& more) { to.insert(to.end(), more.begin(), more.end()); }

void AppendText(Bytes& to, const char* text) {
  to.insert(to.end(), text, text + std::strlen(text));
}

void AppendLe(Bytes& to, unsigned value, int bytes) {
  for (int i = 0; i < bytes; ++i) to.push_back((value >> (8 * i)) & 0xFF);
}

int GetPaletteSize(const PictureLayout& layout) { return layout.colours ? layout.colours : 256; }

// The modulo keeps the index inside the palette written: with 16 colours, pixel (4, 2) gives 34 %
// 16 = 2.
int PickColourIndex(const PictureLayout& layout, int x, int y) {
  return (x * 7 + y * 3) % GetPaletteSize(layout);
}

Rgb MakePaletteColour(int i) { return {(i * 53) & 255, (i * 97) & 255, (i * 29 + 7) & 255}; }

Rgb MakeTrueColour(int x, int y) {
  return {(x * 53 + y * 17) & 255, (x * 29 + y * 71) & 255, (x * 11 + y * 41 + 90) & 255};
}

// Drops the low three bits as the 16-bit pixels do, then stretches 0..31 over 0..255, rounding
// down: 200 becomes 25, then 205.
int ScaleFiveBits(int value) { return (value >> 3) * 255 / 31; }

}  // namespace

// Has to follow the same colour functions as MakeBitmap, or the expected colours no longer match
// the file.
Rgb GetPictureColour(const PictureLayout& layout, int x, int y) {
  if (layout.bits == 8) return MakePaletteColour(PickColourIndex(layout, x, y));
  Rgb c = MakeTrueColour(x, y);
  if (layout.bits == 16) return {ScaleFiveBits(c.r), ScaleFiveBits(c.g), ScaleFiveBits(c.b)};
  return c;
}

Bytes MakeBitmap(const PictureLayout& layout) {
  // Rows are padded to whole groups of 4 bytes: 5 pixels of 24 bits are 15 bytes, so the stride is
  // 16.
  int stride = (layout.width * layout.bits + 31) / 32 * 4;
  int paletteBytes = layout.bits == 8 ? 4 * GetPaletteSize(layout) : 0;
  // 54 is the 14-byte file header plus the 40-byte info header.
  int offset = 54 + paletteBytes + layout.gap;
  Bytes out;
  AppendText(out, "BM");
  AppendLe(out, offset + stride * layout.height, 4);
  AppendLe(out, 0, 4);
  AppendLe(out, offset, 4);
  AppendLe(out, 40, 4);
  AppendLe(out, layout.width, 4);
  AppendLe(out, layout.height, 4);
  AppendLe(out, 1, 2);
  AppendLe(out, layout.bits, 2);
  AppendLe(out, 0, 4);
  AppendLe(out, stride * layout.height, 4);
  AppendLe(out, 2835, 4);
  AppendLe(out, 2835, 4);
  AppendLe(out, layout.colours, 4);
  AppendLe(out, 0, 4);
  for (int i = 0; i < paletteBytes / 4; ++i) {
    Rgb c = MakePaletteColour(i);
    Append(out, {Byte(c.b), Byte(c.g), Byte(c.r), 0});
  }
  // A reader that ignores the pixel offset in the header would take these filler bytes for pixels.
  out.resize(out.size() + layout.gap, 0xA5);
  // A positive height in the header means the bottom row is stored first.
  for (int row = layout.height - 1; row >= 0; --row) {
    std::size_t start = out.size();
    for (int x = 0; x < layout.width; ++x) {
      Rgb c = MakeTrueColour(x, row);
      switch (layout.bits) {
        case 8:
          out.push_back(PickColourIndex(layout, x, row));
          break;
        case 16:
          AppendLe(out, ((c.r >> 3) << 10) | ((c.g >> 3) << 5) | (c.b >> 3), 2);
          break;
        case 24:
          Append(out, {Byte(c.b), Byte(c.g), Byte(c.r)});
          break;
        case 32:
          Append(out, {Byte(c.b), Byte(c.g), Byte(c.r), 0xFF});
          break;
      }
    }
    // Padding is counted from the start of the row, since the pixel data itself need not begin at
    // a multiple of 4.
    out.resize(start + stride, 0);
  }
  return out;
}

// 8-bit values stay within 28..227. 16-bit ones run from -10000 to 9999 before 0x8000 makes them
// unsigned: frame 1 of channel 1 is -3760, returned as 29008.
int GetSoundValue(const SoundLayout& layout, int frame, int channel) {
  if (layout.bits == 8) return (frame * 37 + channel * 91) % 200 + 28;
  int value = (frame * 1237 + channel * 5003) % 20000 - 10000;
  return value + 0x8000;
}

Bytes MakeWave(const SoundLayout& layout) {
  int blockAlign = layout.channels * layout.bits / 8;
  Bytes body;
  AppendText(body, "WAVEfmt ");
  AppendLe(body, 16 + layout.formatExtra, 4);
  AppendLe(body, 1, 2);
  AppendLe(body, layout.channels, 2);
  AppendLe(body, layout.rate, 4);
  AppendLe(body, layout.rate * blockAlign, 4);
  AppendLe(body, blockAlign, 2);
  AppendLe(body, layout.bits, 2);
  body.resize(body.size() + layout.formatExtra, 0);
  if (layout.listChunk) {
    AppendText(body, "LIST");
    // 20 counts "INFO", "ISFT", the 4-byte length and the 8 bytes of text, so it must change with
    // them.
    AppendLe(body, 20, 4);
    AppendText(body, "INFOISFT");
    AppendLe(body, 8, 4);
    Append(body, {'S', 'u', 'b', 'w', 'a', 'v', 'e', 0});
  }
  AppendText(body, "data");
  AppendLe(body, layout.frames * blockAlign, 4);
  for (int frame = 0; frame < layout.frames; ++frame) {
    for (int channel = 0; channel < layout.channels; ++channel) {
      int value = GetSoundValue(layout, frame, channel);
      // 8-bit sound is stored unsigned, as it comes. 16-bit sound is stored signed, so flipping
      // the top bit undoes the offset: 29008 becomes 0xF150, which is -3760.
      if (layout.bits == 8)
        body.push_back(value);
      else
        AppendLe(body, value ^ 0x8000, 2);
    }
  }
  // An odd data chunk, such as 8-bit mono with an odd number of frames, gets a pad byte that its
  // own length leaves out but the RIFF length counts.
  if (body.size() % 2) body.push_back(0);
  Bytes out;
  AppendText(out, "RIFF");
  AppendLe(out, body.size(), 4);
  Append(out, body);
  return out;
}

const Bytes endOfTrack = {0x00, 0xFF, 0x2F, 0x00};

Bytes MakeTempoEvents() {
  Bytes out = {0x00, 0xFF, 0x58, 0x04, 0x04, 0x02, 0x18, 0x08,  // 4/4
               0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20};       // 120 beats a minute
  // The last byte is the length of the name appended next and must change with it.
  Append(out, {0x00, 0xFF, 0x03, 0x07});
  AppendText(out, "Subwave");
  return out;
}

// A few notes on one channel, with running status, a sysex and each kind of
// channel message the player handles.
Bytes MakeNoteEvents(int channel) {
  // The channel fills the low four bits of the status byte, so it must be 0..15.
  auto on = [channel](int status) { return Byte(status | channel); };
  // Order matters: the three events without a status byte reuse the note on before them, so
  // another channel message placed between would change their meaning. The sysex length of 5
  // includes the closing 0xF7.
  const Bytes events[] = {
      {0x00, on(0xC0), 0x05},                            // program change
      {0x00, on(0xB0), 0x07, 0x64},                      // volume
      {0x00, on(0x90), 0x3C, 0x64},                      // note on
      {0x60, 0x3E, 0x64},                                // another, in running status
      {0x60, 0x3C, 0x00},                                // the first off, by velocity 0
      {0x00, 0x3E, 0x00},                                // the second off
      {0x00, on(0xE0), 0x00, 0x40},                      // pitch bend
      {0x00, on(0xD0), 0x20},                            // channel pressure
      {0x00, 0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7},  // sysex: General MIDI on
      {0x00, on(0xA0), 0x3C, 0x10},                      // key pressure
      {0x30, on(0x80), 0x3C, 0x40},                      // note off
  };
  Bytes out;
  for (const Bytes& event : events) Append(out, event);
  return out;
}

Bytes MakeMidiFile(int format, int division, const std::vector<Bytes>& tracks) {
  Bytes out;
  AppendText(out, "MThd");
  out.resize(14);
  PutBe32(out, 4, 6);
  PutBe16(out, 8, format);
  PutBe16(out, 10, tracks.size());
  PutBe16(out, 12, division);
  for (const Bytes& events : tracks) {
    AppendText(out, "MTrk");
    out.resize(out.size() + 4);
    // The length goes into the four bytes just added, so this must come before the events are
    // appended.
    PutBe32(out, out.size() - 4, events.size());
    Append(out, events);
  }
  return out;
}

// In format 0 a track holds tempo and notes together, on channel 0. Otherwise track 0 has the
// tempo alone and later tracks take channels 0 to 15 in turn, so track 17 is back on channel 0.
Bytes MakeMidi(const TuneLayout& layout) {
  std::vector<Bytes> tracks;
  for (int t = 0; t < layout.tracks; ++t) {
    Bytes events;
    bool last = t == layout.tracks - 1;
    if (layout.format == 0 || t == 0) events = MakeTempoEvents();
    if (layout.format == 0 || t > 0)
      Append(events, MakeNoteEvents(layout.format == 0 ? 0 : (t - 1) % 16));
    if (last) {
      Bytes delay = EncodeVarLen(layout.firstDelay);
      // Both event makers begin with a one-byte delay of 0, so erasing one byte removes exactly
      // that delay. A firstDelay of 200 puts 81 48 in its place.
      events.erase(events.begin());
      events.insert(events.begin(), delay.begin(), delay.end());
    }
    Append(events, endOfTrack);
    tracks.push_back(events);
  }
  return MakeMidiFile(layout.format, layout.division, tracks);
}

bool WriteBytes(const std::string& path, const Bytes& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  // An empty vector's data() may be null, which fwrite must not be given.
  bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose comes first so that the file is closed even after a failed write. Its result counts
  // too, as buffered bytes may only be written out here.
  return std::fclose(f) == 0 && ok;
}

// A file that cannot be opened and an empty file both give an empty result.
Bytes ReadBytes(const std::string& path) {
  Bytes out;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return out;
  unsigned char buffer[65536];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0)
    out.insert(out.end(), buffer, buffer + got);
  std::fclose(f);
  return out;
}
