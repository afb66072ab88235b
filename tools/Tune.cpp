// The music: a 36-bar A-minor groove at 128 bpm that loops from its last bar
// back to its first, written as a format 1 Standard MIDI File.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "Content.h"

namespace {

// Composes the tune as timed events and turns them into the bytes of a MIDI file. ComposeTune
// walks the bars, where Accompany and PlayDrums add the backing, and then PlayPhrase adds melodies
// parsed from text. All of them append to one Score, in whatever tick order suits them.
// Score::Write sorts each track and converts absolute ticks to delta times, so it has to come
// after the last note.
constexpr int division = 480;
constexpr int sixteenth = division / 4;
constexpr int bar = division * 4;
// A bar is 1920 ticks, so the tune is 69120 ticks or 144 beats long, which is 67.5 seconds.
constexpr int bars = 36;
// 128 beats a minute: 468750 microseconds a beat, exactly.
constexpr int tempo = 468750;

// Channels and General MIDI programs that the freepats set has patches for.
enum Channel { Bass = 0, Arp = 1, Pad = 2, Lead = 3, Harmony = 4, Drums = 9 };
constexpr int bassProgram = 38;     // Synth Bass 1
constexpr int arpProgram = 8;       // Celesta
constexpr int padProgram = 94;      // Halo Pad
constexpr int leadProgram = 80;     // Square Wave
constexpr int harmonyProgram = 73;  // Flute
// On channel 9, the General MIDI percussion channel, the note number selects the drum instead of a
// pitch.
enum Drum { Kick = 36, Snare = 38, Clap = 39, ClosedHat = 42, OpenHat = 46, Crash = 49 };

// The tick is absolute, and bytes holds the message without its delta time, which WriteChunk puts
// in front.
struct Event {
  int tick;
  int order;  // at one tick: set-up first, then note-offs, then note-ons
  std::vector<uint8_t> bytes;
};

// Keeps one track per channel, in the order in which the channels are first used.
class Score {
 public:
  // Queues both halves of a note at once. Pitch and velocity must stay below 128, as the high bit
  // marks a status byte, and velocity must not be 0, which MIDI reads as a note-off. The length
  // must be positive, or the note-off would sort ahead of its own note-on and the note would hang.
  void AddNote(int channel, int tick, int length, int pitch, int velocity) {
    FindTrack(channel).push_back({tick, 2, {static_cast<uint8_t>(0x90 | channel), static_cast<uint8_t>(pitch),
                                        static_cast<uint8_t>(velocity)}});
    FindTrack(channel).push_back({tick + length, 1, {static_cast<uint8_t>(0x80 | channel),
                                                 static_cast<uint8_t>(pitch), 64}});
  }
  void SetProgram(int channel, int program) {
    FindTrack(channel).push_back({0, 0, {static_cast<uint8_t>(0xC0 | channel), static_cast<uint8_t>(program)}});
  }
  void SetControl(int channel, int controller, int value) {
    FindTrack(channel).push_back(
        {0, 0, {static_cast<uint8_t>(0xB0 | channel), static_cast<uint8_t>(controller), static_cast<uint8_t>(value)}});
  }

  std::vector<uint8_t> Write() {
    std::vector<uint8_t> out = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1};
    std::vector<std::vector<uint8_t>> chunks;
    // The first track carries the tempo and the time signature.
    std::vector<Event> meta = {
        {0, 0, {0xFF, 0x03, 7, 'S', 'u', 'b', 'w', 'a', 'v', 'e'}},
        {0, 0, {0xFF, 0x51, 3, (tempo >> 16) & 0xff, (tempo >> 8) & 0xff, tempo & 0xff}},
        {0, 0, {0xFF, 0x58, 4, 4, 2, 24, 8}},
    };
    // The tempo is stored as three bytes, high byte first: 468750 becomes 07 27 0E. In the time
    // signature the denominator is a power of two, so 4, 2 means 4/4.
    chunks.push_back(WriteChunk(meta));
    for (auto& [channel, events] : tracks) chunks.push_back(WriteChunk(events));
    // The track count is 16 bits wide and its high byte is fixed at zero, so there must be fewer
    // than 256 tracks; this tune has seven.
    out.push_back(0);
    out.push_back(static_cast<uint8_t>(chunks.size()));
    out.push_back(division >> 8);
    out.push_back(division & 0xff);
    for (auto& c : chunks) out.insert(out.end(), c.begin(), c.end());
    return out;
  }

 private:
  // The reference holds only until another track is added, since that may move the vector's
  // contents; callers use it at once.
  std::vector<Event>& FindTrack(int channel) {
    for (auto& [c, events] : tracks)
      if (c == channel) return events;
    tracks.push_back({channel, {}});
    return tracks.back().second;
  }

  // Every track ends on the same bar line, so the loop comes round in time.
  static std::vector<uint8_t> WriteChunk(std::vector<Event> events) {
    // Releases sort before new notes at the same tick. Pad pitch 57 sounds in both A minor and F,
    // and without this order the old note's release would cut off the new one. The sort is stable,
    // so set-up events keep the order in which they were added.
    std::stable_sort(events.begin(), events.end(),
                     [](const Event& a, const Event& b) { return a.tick != b.tick ? a.tick < b.tick : a.order < b.order; });
    // No event may lie beyond this marker, because the delta times below must not be negative.
    events.push_back({bars * bar, 3, {0xFF, 0x2F, 0}});
    std::vector<uint8_t> body;
    int now = 0;
    for (const Event& e : events) {
      PutVarLength(body, e.tick - now);
      now = e.tick;
      body.insert(body.end(), e.bytes.begin(), e.bytes.end());
    }
    std::vector<uint8_t> chunk = {'M', 'T', 'r', 'k'};
    uint32_t size = static_cast<uint32_t>(body.size());
    for (int shift = 24; shift >= 0; shift -= 8) chunk.push_back(static_cast<uint8_t>((size >> shift) & 0xff));
    chunk.insert(chunk.end(), body.begin(), body.end());
    return chunk;
  }

  // Writes seven bits per byte, highest group first, with the top bit set on all but the last
  // byte: 1920 is 15 * 128 + 0 and becomes 8F 00. The do loop makes sure that a value of 0 still
  // yields one byte.
  static void PutVarLength(std::vector<uint8_t>& out, int value) {
    uint8_t bytes[5];
    int n = 0;
    do {
      bytes[n++] = static_cast<uint8_t>(value & 0x7f);
      value >>= 7;
    } while (value > 0);
    while (n > 1) out.push_back(static_cast<uint8_t>(bytes[--n] | 0x80));
    out.push_back(bytes[0]);
  }

  std::vector<std::pair<int, std::vector<Event>>> tracks;
};

// "A4" -> 69, "G#4" -> 68.
int ParsePitch(const std::string& name) {
  // Semitones above C for the letters A to G; the name must begin with one of these capitals.
  static const int steps[] = {9, 11, 0, 2, 4, 5, 7};
  int p = steps[name[0] - 'A'];
  size_t i = 1;
  if (name[i] == '#') p++, i++;
  if (name[i] == 'b') p--, i++;
  // The added 1 puts C4 at 60, so A4 is 9 + 12 * 5 = 69.
  return p + 12 * (std::atoi(name.c_str() + i) + 1);
}

// Moves a pitch by steps of the A natural minor scale, for a harmony voice.
int MoveInScale(int pitch, int steps) {
  static const int scale[] = {0, 2, 3, 5, 7, 8, 10};
  // Pitch 57 is A3. Subtracting 11 rounds the octave down below it: pitch 55 has rel -2, which
  // gives octave -1 and leaves 10 within it.
  int rel = pitch - 57, octave = rel >= 0 ? rel / 12 : (rel - 11) / 12;
  int within = rel - 12 * octave, degree = 0;
  // A note outside the scale falls to the degree below: G#4 counts as G, and two steps down from
  // there is E4.
  for (int d = 0; d < 7; d++)
    if (scale[d] <= within) degree = d;
  degree += steps;
  while (degree < 0) degree += 7, octave--;
  while (degree >= 7) degree -= 7, octave++;
  return 57 + 12 * octave + scale[degree];
}

// A phrase in sixteenths: "E5=4 A4=2 r=2", starting at a tick.
void PlayPhrase(Score& score, int channel, int start, const std::string& text, int velocity, int harmonySteps = 0) {
  std::istringstream in(text);
  std::string token;
  int tick = start;
  while (in >> token) {
    // Each token needs an equals sign followed by a count of sixteenths.
    size_t equals = token.find('=');
    int length = std::atoi(token.c_str() + equals + 1) * sixteenth;
    std::string name = token.substr(0, equals);
    if (name != "r") {
      int pitch = ParsePitch(name);
      if (harmonySteps) pitch = MoveInScale(pitch, harmonySteps);
      // The note stops 30 ticks early, so that repeated pitches are heard separately; the next
      // start is unaffected.
      score.AddNote(channel, tick, length - sixteenth / 4, pitch, velocity);
    }
    tick += length;
  }
}

struct Chord {
  int root;          // bass note
  int tones[3];      // pad voicing
};

const Chord am = {45, {57, 60, 64}}, f = {41, {57, 60, 65}}, c = {48, {55, 60, 64}}, g = {43, {55, 59, 62}},
            e = {40, {56, 59, 64}}, dm = {38, {57, 62, 65}}, em = {40, {55, 59, 64}};

// One string fills one bar, so its lengths must add up to 16; PlayPhrase does not check this, and
// a longer one would run into the next bar.
const char* themeA[8] = {
    "E5=4 A4=2 C5=2 E5=2 D5=2 C5=2 B4=2", "C5=4 A4=4 F4=2 A4=2 C5=4",
    "E5=4 G5=2 E5=2 C5=4 D5=2 E5=2",      "D5=6 B4=2 G4=4 r=4",
    "E5=4 A5=2 G5=2 E5=2 D5=2 C5=2 D5=2", "C5=4 A4=2 C5=2 F5=4 E5=2 D5=2",
    "D5=4 B4=2 D5=2 G5=4 F5=2 D5=2",      "E5=6 D5=2 B4=2 G#4=2 B4=4",
};
const char* themeB[8] = {
    "A5=6 G5=2 F5=4 C5=4",  "G5=6 F5=2 D5=4 B4=4", "E5=4 A5=4 C6=4 B5=2 A5=2", "A5=12 r=4",
    "F5=4 E5=2 D5=2 A5=4 F5=4", "G5=4 E5=2 G5=2 B5=4 G5=4", "A5=4 G5=2 F5=2 E5=4 C5=4", "B4=4 E5=4 G#5=6 r=2",
};
const char* turnaround[4] = {
    "D5=2 F5=2 A5=4 G5=2 F5=2 E5=4", "F5=2 A5=2 C6=4 A5=4 F5=4", "G5=2 B5=2 D6=4 B5=4 G5=4", "G#5=4 B5=4 E5=8",
};

enum Groove { Intro, Full, Sparse, Fill };

void PlayDrums(Score& score, int start, Groove groove, bool crash) {
  auto hit = [&](int step, int drum, int velocity) {
    score.AddNote(Drums, start + step * sixteenth, sixteenth, drum, velocity);
  };
  if (crash) hit(0, Crash, 100);
  for (int step = 0; step < 16; step += 2)
    hit(step, groove != Sparse && step == 14 ? OpenHat : ClosedHat, step % 4 ? 56 : 72);
  switch (groove) {
    case Intro:
      hit(0, Kick, 104);
      hit(8, Kick, 96);
      break;
    case Sparse:
      hit(0, Kick, 100);
      hit(8, Kick, 92);
      hit(12, Clap, 80);
      break;
    case Full:
    case Fill:
      hit(0, Kick, 112);
      hit(6, Kick, 88);
      hit(8, Kick, 104);
      hit(10, Kick, 84);
      hit(4, Snare, 100);
      if (groove == Full) {
        hit(12, Snare, 100);
      } else {
        // The fill swaps the last snare hit for four that swell through velocities 70, 78, 86 and
        // 94.
        for (int step = 12; step < 16; step++) hit(step, Snare, 70 + 8 * (step - 12));
      }
      break;
  }
}

void Accompany(Score& score, int start, const Chord& chord, bool halfTimeBass) {
  for (int t : chord.tones) score.AddNote(Pad, start, bar, t, 58);
  if (halfTimeBass) {
    score.AddNote(Bass, start, bar / 2 - 30, chord.root, 96);
    score.AddNote(Bass, start + bar / 2, bar / 2 - 30, chord.root + 12, 88);
  } else {
    // Semitones above the root: 12 is the octave and 7 the fifth.
    static const int pattern[8] = {0, 0, 12, 0, 0, 7, 12, 7};
    for (int i = 0; i < 8; i++)
      score.AddNote(Bass, start + i * 2 * sixteenth, 2 * sixteenth - 40, chord.root + pattern[i], i % 2 ? 84 : 100);
  }
  static const int arp[16] = {0, 1, 2, 1, 0, 1, 2, 3, 0, 1, 2, 1, 3, 2, 1, 0};
  for (int i = 0; i < 16; i++) {
    int index = arp[i];
    // Index 3 stands for the lowest chord tone an octave up. Over A minor the four indices play
    // 69, 72, 76 and 81.
    int pitch = (index == 3 ? chord.tones[0] + 12 : chord.tones[index]) + 12;
    score.AddNote(Arp, start + i * sixteenth, sixteenth, pitch, i % 4 == 0 ? 74 : 56);
  }
}

}  // namespace

std::vector<uint8_t> ComposeTune() {
  Score score;
  const int programs[][2] = {{Bass, bassProgram}, {Arp, arpProgram}, {Pad, padProgram},
                             {Lead, leadProgram}, {Harmony, harmonyProgram}};
  // Channel volume and pan; the whole mix sits a little below the shots and
  // explosions, which must cut through it.
  const int volumes[][3] = {{Bass, 80, 64}, {Arp, 62, 40}, {Pad, 64, 80}, {Lead, 82, 60},
                            {Harmony, 60, 84}, {Drums, 86, 64}};
  for (auto& p : programs) score.SetProgram(p[0], p[1]);
  for (auto& v : volumes) {
    score.SetControl(v[0], 7, v[1]);
    score.SetControl(v[0], 10, v[2]);
  }

  // There must be one chord per bar, since a shorter list would leave null pointers for the loop
  // to dereference.
  const Chord* progression[bars] = {
      &am, &f,  &c, &g,                            // intro
      &am, &f,  &c, &g,  &am, &f,  &g, &e,         // first theme
      &f,  &g,  &am, &am, &dm, &em, &f, &e,        // second theme
      &am, &f,  &c, &g,  &am, &f,  &g, &e,         // first theme, harmonised
      &f,  &g,  &em, &am,                          // breather
      &dm, &f,  &g, &e,                            // run back to the top
  };
  for (int b = 0; b < bars; b++) {
    int start = b * bar;
    bool breather = b >= 28 && b < 32;
    Accompany(score, start, *progression[b], breather);
    Groove groove = b < 4 ? Intro : breather ? Sparse : Full;
    // These are the last bars of every section but the breather, and the crash marks the first
    // bars of the same sections.
    if (b == 3 || b == 11 || b == 19 || b == 27 || b == 35) groove = Fill;
    PlayDrums(score, start, groove, b == 0 || b == 4 || b == 12 || b == 20 || b == 32);
  }
  for (int i = 0; i < 8; i++) {
    PlayPhrase(score, Lead, (4 + i) * bar, themeA[i], 100);
    PlayPhrase(score, Lead, (12 + i) * bar, themeB[i], 100);
    PlayPhrase(score, Lead, (20 + i) * bar, themeA[i], 100);
    // Two scale steps down puts the harmony a third below the lead.
    PlayPhrase(score, Harmony, (20 + i) * bar, themeA[i], 84, -2);
  }
  for (int i = 0; i < 4; i++) PlayPhrase(score, Lead, (32 + i) * bar, turnaround[i], 104);
  return score.Write();
}
