// Small valid BMP, WAV and MIDI files made in code, with what each holds, for
// the asset check tests and as seeds of the fuzz targets.
#pragma once

#include <string>
#include <vector>

using Bytes = std::vector<unsigned char>;

struct Rgb {
  int r, g, b;
};

struct PictureLayout {
  int width = 5;
  int height = 3;
  int bits = 24;
  int colours = 0;  // palette entries of an 8-bit picture; 0 writes all 256
  int gap = 0;      // spare bytes between the header or palette and the pixels
};
Bytes MakeBitmap(const PictureLayout& layout);
// The colour the picture holds at (x, y), counted from the top left, as the
// file stores it (5 bits a channel at 16 bits per pixel, scaled up to 0..255).
Rgb GetPictureColour(const PictureLayout& layout, int x, int y);

struct SoundLayout {
  int channels = 2;
  int bits = 16;
  int rate = 22050;
  int frames = 10;
  bool listChunk = false;  // an even-sized "LIST" chunk before the data
  int formatExtra = 0;     // bytes past the 16 of the "fmt " chunk
};
Bytes MakeWave(const SoundLayout& layout);
// Sample of one channel in one frame, as Allegro keeps it: unsigned, 8 or 16 bits.
int GetSoundValue(const SoundLayout& layout, int frame, int channel);

struct TuneLayout {
  int format = 1;
  int tracks = 2;  // format 1: a tempo track, then tracks of notes
  int division = 96;
  unsigned firstDelay = 0;  // ticks before the first event of the last track
};
Bytes MakeMidi(const TuneLayout& layout);
// A MIDI file of the given tracks, each exactly the events given (with their
// delays and, unless left out on purpose, the end-of-track event).
Bytes MakeMidiFile(int format, int division, const std::vector<Bytes>& tracks);
// The events of the tempo track and of a track of notes that MakeMidi writes,
// without the end-of-track event.
Bytes MakeTempoEvents();
Bytes MakeNoteEvents(int channel);
extern const Bytes endOfTrack;

// Byte helpers for building and spoiling files.
void PutLe16(Bytes& bytes, std::size_t at, unsigned value);
void PutLe32(Bytes& bytes, std::size_t at, unsigned value);
void PutBe16(Bytes& bytes, std::size_t at, unsigned value);
void PutBe32(Bytes& bytes, std::size_t at, unsigned value);
unsigned GetBe32(const Bytes& bytes, std::size_t at);
// A MIDI variable-length quantity.
Bytes EncodeVarLen(unsigned value);

bool WriteBytes(const std::string& path, const Bytes& bytes);
Bytes ReadBytes(const std::string& path);
