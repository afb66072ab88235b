// A reader of Standard MIDI Files for the content tests: it checks the
// structure byte by byte and pairs every note-on with its note-off.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct MidiNote {
  int channel, pitch, on, off;  // ticks
};

struct MidiFile {
  std::string problem;  // empty when the file is well formed
  int format = -1, division = 0;
  std::vector<int> trackEnds;  // tick of each track's end-of-track event
  std::vector<MidiNote> notes;
  std::vector<std::pair<int, int>> programs;  // channel, program
  std::vector<std::pair<int, int>> tempos;    // tick, microseconds a beat
  int beatsPerBar = 4;

  int FindEndTick() const;
  double MeasureSecondsTo(int tick) const;
};

MidiFile ReadMidi(const std::vector<uint8_t>& bytes);
