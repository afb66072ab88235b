// A reader of Standard MIDI Files for the content tests.
#include "MidiFile.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace {

// A cursor over the bytes of one track. Reading past the end yields 0 and sets a flag instead of
// stopping, so ReadMidi can parse a whole event and test the flags once afterwards. It refers to
// the byte vector without copying it, so the vector must outlive it.
class Reader {
 public:
  Reader(const std::vector<uint8_t>& bytes, size_t from, size_t to) : b(bytes), at(from), end(to) {}
  bool IsDone() const { return at >= end; }
  size_t CountLeft() const { return end - at; }
  int ReadByte() { return at < end ? b[at++] : (overrun = true, 0); }
  // Data bytes must have the top bit clear; a set bit means a lost status.
  int ReadData() {
    int v = ReadByte();
    if (v & 0x80) badData = true;
    return v;
  }
  // Seven bits per byte, highest group first, with the top bit set on all but the last: 0x81 0x48
  // gives 1 * 128 + 72 = 200. A fourth byte that still asks for more counts as an overrun.
  uint32_t ReadVarLength() {
    uint32_t v = 0;
    for (int i = 0; i < 4; i++) {
      int c = ReadByte();
      v = (v << 7) | (c & 0x7f);
      if (!(c & 0x80)) return v;
    }
    overrun = true;
    return v;
  }
  // Compares with what is left before adding, so a huge length cannot carry the position past the
  // end.
  void Skip(size_t n) { n > CountLeft() ? (overrun = true, at = end) : at += n; }

  const std::vector<uint8_t>& b;
  size_t at, end;
  bool overrun = false, badData = false;
};

uint32_t ReadBe32(const uint8_t* p) { return static_cast<uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]; }

}  // namespace

int MidiFile::FindEndTick() const { return trackEnds.empty() ? 0 : *std::max_element(trackEnds.begin(), trackEnds.end()); }

// Sums the stretches between tempo changes, at 500000 microseconds per beat until the first one.
// With division 96 and a change to 1000000 at tick 96, tick 192 lies at 0.5 + 1.0 = 1.5 seconds.
double MidiFile::MeasureSecondsTo(int tick) const {
  std::vector<std::pair<int, int>> map = tempos;
  std::sort(map.begin(), map.end());
  double seconds = 0;
  int last = 0, micros = 500000;
  for (auto& [t, m] : map) {
    if (t >= tick) break;
    seconds += (t - last) * (micros / 1e6) / division;
    last = t, micros = m;
  }
  return seconds + (tick - last) * (micros / 1e6) / division;
}

// Stops at the first malformed event or track and returns what it has gathered so far, so callers
// must test problem before using the rest.
MidiFile ReadMidi(const std::vector<uint8_t>& b) {
  MidiFile midi;
  if (b.size() < 14 || std::memcmp(b.data(), "MThd", 4) || ReadBe32(&b[4]) != 6) {
    midi.problem = "no MThd header of 6 bytes";
    return midi;
  }
  midi.format = b[8] << 8 | b[9];
  int tracks = b[10] << 8 | b[11];
  midi.division = b[12] << 8 | b[13];
  // A set top bit means SMPTE time instead of ticks per beat; zero would make MeasureSecondsTo
  // divide by zero.
  if (midi.division & 0x8000 || midi.division == 0) {
    midi.problem = "no ticks-per-beat division";
    return midi;
  }
  size_t at = 14;
  for (int t = 0; t < tracks; t++) {
    // The size test comes first because the length field may only be read once all 8 header bytes
    // are known to exist.
    if (at + 8 > b.size() || std::memcmp(&b[at], "MTrk", 4) || at + 8 + ReadBe32(&b[at + 4]) > b.size()) {
      midi.problem = "track " + std::to_string(t) + " missing or cut off";
      return midi;
    }
    Reader r(b, at + 8, at + 8 + ReadBe32(&b[at + 4]));
    at = r.end;
    std::map<std::pair<int, int>, std::vector<int>> sounding;  // (channel, pitch) -> start ticks
    int tick = 0, status = 0;
    bool ended = false;
    while (!r.IsDone() && !ended) {
      tick += static_cast<int>(r.ReadVarLength());
      int first = r.ReadByte();
      if (first & 0x80) {
        status = first;
      } else {
        if (status == 0 || status >= 0xF0) {
          midi.problem = "running status with no status";
          return midi;
        }
        // With running status this byte is already the event's first data byte, so it is put back.
        r.at--;
      }
      int kind = status & 0xF0, channel = status & 0x0F;
      if (status == 0xFF) {
        // Meta events cancel running status.
        status = 0;
        int type = r.ReadData();
        uint32_t length = r.ReadVarLength();
        if (type == 0x2F) {
          ended = true;
          midi.trackEnds.push_back(tick);
          r.Skip(length);
        } else if (type == 0x51 && length == 3 && r.CountLeft() >= 3) {
          int m = r.ReadByte() << 16;
          m |= r.ReadByte() << 8;
          m |= r.ReadByte();
          midi.tempos.push_back({tick, m});
        } else if (type == 0x58 && length == 4 && r.CountLeft() >= 4) {
          midi.beatsPerBar = r.ReadByte();
          r.Skip(3);
        } else {
          r.Skip(length);
        }
      } else if (status == 0xF0 || status == 0xF7) {
        r.Skip(r.ReadVarLength());
        status = 0;
      } else if (kind == 0x80 || kind == 0x90) {
        int pitch = r.ReadData(), velocity = r.ReadData();
        auto& starts = sounding[{channel, pitch}];
        // A note-on with velocity 0 is a note-off.
        if (kind == 0x90 && velocity > 0) {
          starts.push_back(tick);
        } else if (starts.empty()) {
          midi.problem = "note-off with no note-on at tick " + std::to_string(tick);
          return midi;
        } else {
          // Overlapping notes of one pitch end in the order they began: starts at 0 and 10 with
          // ends at 20 and 30 give 0-20 and 10-30.
          midi.notes.push_back({channel, pitch, starts.front(), tick});
          starts.erase(starts.begin());
        }
      } else if (kind == 0xC0) {
        midi.programs.push_back({channel, r.ReadData()});
      } else if (kind == 0xD0) {
        r.ReadData();
      } else {
        r.ReadData();
        r.ReadData();
      }
      if (r.overrun) {
        midi.problem = "event runs past the end of track " + std::to_string(t);
        return midi;
      }
      if (r.badData) {
        midi.problem = "data byte of 0x80 or more in track " + std::to_string(t);
        return midi;
      }
    }
    // Bytes left over after the end-of-track event are an error too.
    if (!ended || !r.IsDone()) {
      midi.problem = "track " + std::to_string(t) + " does not end with its end-of-track event";
      return midi;
    }
    // The map is new for each track, so a note must end in the track that started it.
    for (auto& [key, starts] : sounding)
      if (!starts.empty()) {
        midi.problem = "note " + std::to_string(key.second) + " on channel " + std::to_string(key.first + 1) +
                       " still sounding at the end of track " + std::to_string(t);
        return midi;
      }
  }
  if (midi.format == 0 && tracks != 1) midi.problem = "format 0 with more than one track";
  if (midi.format > 1) midi.problem = "format " + std::to_string(midi.format);
  return midi;
}
