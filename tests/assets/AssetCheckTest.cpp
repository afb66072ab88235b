// Tests of the asset checks: spoiled files of each format refused with their
// reason, and valid ones (ours, ImageMagick's, sox's, the game's) accepted and
// read back correctly by Allegro's own loaders.
#include <allegro.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "AssetCheck.h"
#include "AssetSamples.h"

namespace fs = std::filesystem;

void PrintTo(const PictureSpec& p, std::ostream* os) {
  *os << p.width << "x" << p.height << " at " << p.bits << " bits, " << p.colours
      << " colours, gap " << p.gap;
}
void PrintTo(const SoundSpec& s, std::ostream* os) {
  *os << s.channels << " channels of " << s.bits << " bits at " << s.rate << ", " << s.frames
      << " frames" << (s.listChunk ? ", LIST" : "") << ", fmt +" << s.formatExtra;
}
void PrintTo(const TuneSpec& t, std::ostream* os) {
  *os << "format " << t.format << ", " << t.tracks << " tracks, division " << t.division
      << ", first delay " << t.firstDelay;
}

namespace {

class AllegroEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    ASSERT_EQ(install_allegro(SYSTEM_NONE, &errno, atexit), 0);
    set_color_depth(16);
  }
};
::testing::Environment* const allegroEnvironment =
    ::testing::AddGlobalTestEnvironment(new AllegroEnvironment);

// A directory of its own for each test, under the test's working directory.
std::string ScratchDir() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "." + info->name();
  for (char& c : name)
    if (c == '/') c = '_';
  fs::path dir = fs::current_path() / "asset-check-files" / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir.string();
}

std::string Write(const std::string& dir, const std::string& name, const Bytes& bytes) {
  std::string path = dir + "/" + name;
  EXPECT_TRUE(WriteBytes(path, bytes)) << path;
  return path;
}

Bytes Cut(Bytes bytes, std::size_t size) {
  bytes.resize(size);
  return bytes;
}

bool Near(int a, int b) { return a - b <= 8 && b - a <= 8; }

// Allegro's 16-bit picture shows each pixel in the colour the spec put there.
void ExpectPicture(const std::string& path, const PictureSpec& spec) {
  BITMAP* bmp = load_bitmap(path.c_str(), nullptr);
  ASSERT_NE(bmp, nullptr) << path;
  EXPECT_EQ(bitmap_color_depth(bmp), 16);
  EXPECT_EQ(bmp->w, spec.width);
  EXPECT_EQ(bmp->h, spec.height);
  int wrong = 0;
  for (int y = 0; y < bmp->h && y < spec.height; ++y) {
    for (int x = 0; x < bmp->w && x < spec.width; ++x) {
      int c = getpixel(bmp, x, y);
      Rgb want = PictureColour(spec, x, y);
      if (!Near(getr16(c), want.r) || !Near(getg16(c), want.g) || !Near(getb16(c), want.b)) {
        if (++wrong <= 3)
          ADD_FAILURE() << path << " pixel (" << x << ", " << y << ") is " << getr16(c) << ","
                        << getg16(c) << "," << getb16(c) << ", not " << want.r << "," << want.g
                        << "," << want.b;
      }
    }
  }
  destroy_bitmap(bmp);
}

void ExpectSound(const std::string& path, const SoundSpec& spec) {
  SAMPLE* sample = load_sample(path.c_str());
  ASSERT_NE(sample, nullptr) << path;
  EXPECT_EQ(sample->bits, spec.bits);
  EXPECT_EQ(sample->stereo != 0, spec.channels == 2);
  EXPECT_EQ(sample->freq, spec.rate);
  ASSERT_EQ(sample->len, unsigned(spec.frames));
  int wrong = 0;
  for (int frame = 0; frame < spec.frames; ++frame) {
    for (int channel = 0; channel < spec.channels; ++channel) {
      int i = frame * spec.channels + channel;
      int value = spec.bits == 8 ? static_cast<unsigned char*>(sample->data)[i]
                                 : static_cast<unsigned short*>(sample->data)[i];
      if (value != SoundValue(spec, frame, channel) && ++wrong <= 3)
        ADD_FAILURE() << path << " frame " << frame << " channel " << channel << " is " << value;
    }
  }
  destroy_sample(sample);
}

// Allegro's MIDI holds every track of the file, byte for byte.
void ExpectTune(const std::string& path) {
  Bytes file = ReadBytes(path);
  MIDI* midi = load_midi(path.c_str());
  ASSERT_NE(midi, nullptr) << path;
  EXPECT_EQ(midi->divisions, int((file[12] << 8) | file[13]));
  int tracks = (file[10] << 8) | file[11];
  std::size_t pos = 14;
  for (int t = 0; t < MIDI_TRACKS; ++t) {
    if (t >= tracks) {
      EXPECT_EQ(midi->track[t].data, nullptr);
      continue;
    }
    unsigned length = GetBe32(file, pos + 4);
    ASSERT_EQ(midi->track[t].len, int(length)) << "track " << t + 1;
    EXPECT_TRUE(
        std::equal(file.begin() + pos + 8, file.begin() + pos + 8 + length, midi->track[t].data));
    pos += 8 + length;
  }
  destroy_midi(midi);
}

// ---- Refused files ------------------------------------------------------

struct BadFile {
  const char* name;
  std::function<Bytes()> make;
  const char* reason;  // a part of the reason that says what is wrong
};

void PrintTo(const BadFile& bad, std::ostream* os) { *os << bad.name; }

std::string CaseName(const ::testing::TestParamInfo<BadFile>& info) { return info.param.name; }

void ExpectRefused(std::string (*check)(const char*), const BadFile& bad, const char* fileName) {
  std::string dir = ScratchDir();
  std::string path = Write(dir, fileName, bad.make());
  std::string reason = check(path.c_str());
  EXPECT_NE(reason.find(bad.reason), std::string::npos) << "reason: " << reason;
  // One line, read after the file's own name, which it does not repeat.
  EXPECT_EQ(reason.find('\n'), std::string::npos) << reason;
  EXPECT_EQ(reason.find(dir), std::string::npos) << reason;
}

// Field offsets of the BMP file and info headers.
constexpr std::size_t kPixelOffset = 10, kInfoSize = 14, kWidth = 18, kHeight = 22, kPlanes = 26,
                      kBits = 28, kCompression = 30, kColoursUsed = 46;

const PictureSpec kPicture{5, 3, 24};
const PictureSpec kPalettePicture{7, 3, 8, 16};

Bytes Picture(std::size_t at, unsigned value, bool wide = true,
              const PictureSpec& spec = kPicture) {
  Bytes bytes = MakeBitmap(spec);
  if (wide)
    PutLe32(bytes, at, value);
  else
    PutLe16(bytes, at, value);
  return bytes;
}

const BadFile kBadPictures[] = {
    {"NotBmp", [] { return Picture(0, 'P' | ('K' << 8), false); },
     "not a BMP picture (no \"BM\" signature)"},
    {"OneByte", [] { return Cut(MakeBitmap(kPicture), 1); }, "cut off: 1 of at least 58 bytes"},
    {"CutInFileHeader", [] { return Cut(MakeBitmap(kPicture), 10); }, "cut off: 10 of at least"},
    {"CutInInfoHeader", [] { return Cut(MakeBitmap(kPicture), 30); }, "cut off: 30 of at least"},
    {"CutBeforePixels", [] { return Cut(MakeBitmap(kPicture), 54); }, "cut off: 54 of 102 bytes"},
    {"CutInPixels", [] { return Cut(MakeBitmap(kPicture), 101); }, "cut off: 101 of 102 bytes"},
    {"CutInPalette", [] { return Cut(MakeBitmap(kPalettePicture), 80); },
     "cut off: 80 of 142 bytes"},
    {"Os2Header", [] { return Picture(kInfoSize, 12); }, "OS/2"},
    {"V4Header", [] { return Picture(kInfoSize, 108); }, "version 4 headers are not supported"},
    {"V5Header", [] { return Picture(kInfoSize, 124); }, "version 5 headers are not supported"},
    {"UnknownHeader", [] { return Picture(kInfoSize, 64); }, "unknown BMP header of 64 bytes"},
    {"WidthZero", [] { return Picture(kWidth, 0); }, "width 0 is out of range (1 to 4096)"},
    {"WidthNegative", [] { return Picture(kWidth, unsigned(-5)); }, "width -5 is out of range"},
    {"WidthHuge", [] { return Picture(kWidth, 20000); }, "width 20000 is out of range (1 to 4096)"},
    {"HeightZero", [] { return Picture(kHeight, 0); }, "height 0 is out of range"},
    {"HeightHuge", [] { return Picture(kHeight, 4097); }, "height 4097 is out of range"},
    {"TopDown", [] { return Picture(kHeight, unsigned(-3)); }, "top-down"},
    {"HeightVeryNegative", [] { return Picture(kHeight, 0x80000000u); },
     "height -2147483648 is out of range"},
    // 65536 x 65536 at 8 bits: a byte count that overflows 32 bits.
    {"SizeOverflow",
     [] {
       Bytes bytes = Picture(kWidth, 65536, true, kPalettePicture);
       PutLe32(bytes, kHeight, 65536);
       return bytes;
     },
     "width 65536 is out of range"},
    {"TwoPlanes", [] { return Picture(kPlanes, 2, false); }, "2 colour planes (must be 1)"},
    {"OneBit", [] { return Picture(kBits, 1, false); }, "1 bits per pixel is not supported"},
    {"FourBits", [] { return Picture(kBits, 4, false); }, "4 bits per pixel is not supported"},
    {"FifteenBits", [] { return Picture(kBits, 15, false); }, "15 bits per pixel is not supported"},
    {"Rle8", [] { return Picture(kCompression, 1, true, kPalettePicture); },
     "compressed BMP pictures are not supported"},
    {"Rle4", [] { return Picture(kCompression, 2); }, "compressed BMP pictures are not supported"},
    {"BitFields", [] { return Picture(kCompression, 3); },
     "bit-field colour masks are not supported"},
    {"Jpeg", [] { return Picture(kCompression, 4); }, "compressed BMP pictures are not supported"},
    {"PixelsInHeader", [] { return Picture(kPixelOffset, 40); },
     "pixel data offset 40 lies inside the header"},
    {"PixelsPastEnd", [] { return Picture(kPixelOffset, 1000000); },
     "cut off: 102 of 1,000,048 bytes"},
    {"PaletteTooLarge", [] { return Picture(kColoursUsed, 300, true, kPalettePicture); },
     "palette of 300 colours is too large"},
    {"PaletteOverPixels", [] { return Picture(kColoursUsed, 0, true, kPalettePicture); },
     "palette of 256 colours does not fit before the pixel data"},
    {"ColourPastPalette", [] { return Picture(kColoursUsed, 4, true, kPalettePicture); },
     "pixel (0, 2) uses colour 6 of a 4-colour palette"},
    // A header announcing 400 million pixels in a file of a few hundred bytes.
    {"HugeHeaderSmallFile",
     [] {
       Bytes bytes = Picture(kWidth, 20000);
       PutLe32(bytes, kHeight, 20000);
       return bytes;
     },
     "width 20000"},
    {"LargestPictureCut",
     [] {
       return Cut(MakeBitmap({4096, 4096, 8}), 822);
     },
     "cut off: 822 of 16,778,294 bytes"},
    {"SheetCut",
     [] {
       return Cut(MakeBitmap({880, 616, 24}), 1204);
     },
     "cut off: 1,204 of 1,626,294 bytes"},
};

class BadPicture : public ::testing::TestWithParam<BadFile> {};
TEST_P(BadPicture, IsRefused) { ExpectRefused(CheckBitmapFile, GetParam(), "picture.bmp"); }
INSTANTIATE_TEST_SUITE_P(Bmp, BadPicture, ::testing::ValuesIn(kBadPictures), CaseName);

// Field offsets of the RIFF header and of the first two chunks MakeWave writes.
constexpr std::size_t kRiffSize = 4, kFormatSize = 16, kFormatTag = 20, kChannels = 22, kRate = 24,
                      kByteRate = 28, kBlockAlign = 32, kSampleBits = 34, kDataId = 36,
                      kDataSize = 40;

const SoundSpec kSound{2, 16, 22050, 10};

Bytes Sound(std::size_t at, unsigned value, bool wide = true, const SoundSpec& spec = kSound) {
  Bytes bytes = MakeWave(spec);
  if (wide)
    PutLe32(bytes, at, value);
  else
    PutLe16(bytes, at, value);
  return bytes;
}

Bytes Renamed(Bytes bytes, std::size_t at, const char* id) {
  std::copy(id, id + 4, bytes.begin() + at);
  return bytes;
}

Bytes WithChunk(Bytes bytes, std::size_t at, const char* id, const Bytes& body) {
  Bytes chunk(id, id + 4);
  chunk.resize(8);
  PutLe32(chunk, 4, body.size());
  chunk.insert(chunk.end(), body.begin(), body.end());
  if (body.size() % 2) chunk.push_back(0);
  bytes.insert(bytes.begin() + at, chunk.begin(), chunk.end());
  PutLe32(bytes, kRiffSize, bytes.size() - 8);
  return bytes;
}

const BadFile kBadSounds[] = {
    {"NotRiff", [] { return Sound(0, 0x58464952); }, "not a WAV sound"},
    {"NotWave", [] { return Sound(8, 0x20495641); }, "not a WAV sound"},
    {"ThreeBytes", [] { return Cut(MakeWave(kSound), 3); }, "cut off: 3 of at least 45 bytes"},
    {"CutInRiffHeader", [] { return Cut(MakeWave(kSound), 11); }, "cut off: 11 of 84 bytes"},
    {"CutInFormat", [] { return Cut(MakeWave(kSound), 30); }, "cut off: 30 of 84 bytes"},
    {"CutInData", [] { return Cut(MakeWave(kSound), 83); }, "cut off: 83 of 84 bytes"},
    {"RiffPastEnd", [] { return Sound(kRiffSize, 1000); }, "cut off: 84 of 1,008 bytes"},
    {"DataPastEnd", [] { return Sound(kDataSize, 1000); }, "cut off: 84 of 1,044 bytes"},
    {"DataHuge", [] { return Sound(kDataSize, 0x7FFFFFF0); }, "cut off: 84 of 2,147,483,676 bytes"},
    {"Float", [] { return Sound(kFormatTag, 3, false); }, "not PCM sound (format 3)"},
    {"Extensible", [] { return Sound(kFormatTag, 0xFFFE, false); },
     "extensible WAV format is not supported"},
    {"NoChannels", [] { return Sound(kChannels, 0, false); }, "0 channels (must be 1 or 2)"},
    {"ThreeChannels", [] { return Sound(kChannels, 3, false); }, "3 channels"},
    {"TwelveBits", [] { return Sound(kSampleBits, 12, false); },
     "12 bits per sample (must be 8 or 16)"},
    {"TwentyFourBits", [] { return Sound(kSampleBits, 24, false); }, "24 bits per sample"},
    {"RateZero", [] { return Sound(kRate, 0); },
     "sample rate 0 is out of range (4,000 to 192,000)"},
    {"RateLow", [] { return Sound(kRate, 3999); }, "sample rate 3,999 is out of range"},
    {"RateHigh", [] { return Sound(kRate, 192001); }, "sample rate 192,001 is out of range"},
    {"BlockAlign", [] { return Sound(kBlockAlign, 2, false); },
     "block align 2 does not match 2 channels of 16 bits"},
    {"ByteRate", [] { return Sound(kByteRate, 44100); },
     "byte rate 44,100 does not match the sample rate 22,050"},
    {"FormatTooShort", [] { return Sound(kFormatSize, 14); },
     "\"fmt \" chunk is too short (14 bytes"},
    {"NoFormat", [] { return Renamed(MakeWave(kSound), 12, "fmx "); },
     "\"data\" chunk comes before the \"fmt \" chunk"},
    {"NoData", [] { return Renamed(MakeWave(kSound), kDataId, "Data"); }, "no \"data\" chunk"},
    {"DataBeforeFormat", [] { return WithChunk(MakeWave(kSound), 12, "data", Bytes(4, 1)); },
     "comes before the \"fmt \""},
    {"TwoFormats",
     [] {
       Bytes bytes = MakeWave(kSound);
       return WithChunk(bytes, kDataId, "fmt ",
                        Bytes(bytes.begin() + kFormatTag, bytes.begin() + kDataId));
     },
     "more than one \"fmt \" chunk"},
    {"TwoData", [] { return WithChunk(MakeWave(kSound), 84, "data", Bytes(4, 1)); },
     "more than one \"data\" chunk"},
    {"EmptyData",
     [] {
       return MakeWave({2, 16, 22050, 0});
     },
     "empty \"data\" chunk"},
    {"PartFrame",
     [] { return WithChunk(Cut(MakeWave(kSound), kDataId), kDataId, "data", Bytes(6, 1)); },
     "6 bytes is not a whole number of 4-byte frames"},
    {"OddChunkBeforeData",
     [] { return WithChunk(MakeWave(kSound), kDataId, "LIST", Bytes(5, 'a')); },
     "chunk \"LIST\" has an odd size and more chunks follow it"},
    {"OddDataThenChunk",
     [] {
       return WithChunk(MakeWave({1, 8, 8000, 3}), 48, "LIST", Bytes(4, 'a'));
     },
     "chunk \"data\" has an odd size"},
    {"StrayBytes",
     [] {
       Bytes bytes = MakeWave(kSound);
       bytes.insert(bytes.end(), 5, 0);
       return bytes;
     },
     "5 stray bytes after the last chunk"},
};

class BadSound : public ::testing::TestWithParam<BadFile> {};
TEST_P(BadSound, IsRefused) { ExpectRefused(CheckSampleFile, GetParam(), "sound.wav"); }
INSTANTIATE_TEST_SUITE_P(Wav, BadSound, ::testing::ValuesIn(kBadSounds), CaseName);

Bytes Cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A tune whose second track is exactly the events given.
Bytes TuneWith(const Bytes& events, int division = 96) {
  return MidiFile(1, division, {Cat(TempoEvents(), kEndOfTrack), events});
}

Bytes Header(std::size_t at, unsigned value) {
  Bytes bytes = MakeMidi({});
  PutBe16(bytes, at, value);
  return bytes;
}

const BadFile kBadTunes[] = {
    {"NotMidi",
     [] {
       return Cat({'M', 'T', 'h', 'x'}, Bytes(30, 0));
     },
     "not a MIDI file (no \"MThd\" signature)"},
    {"RiffMidi",
     [] {
       return Cat({'R', 'I', 'F', 'F'}, MakeMidi({}));
     },
     "not a MIDI file"},
    {"TwoBytes", [] { return Cut(MakeMidi({}), 2); }, "cut off: 2 of at least 26 bytes"},
    {"CutInHeader", [] { return Cut(MakeMidi({}), 13); }, "cut off: 13 of at least 26 bytes"},
    {"CutBeforeTrack", [] { return Cut(MakeMidi({}), 14); }, "cut off: 14 of 22 bytes"},
    {"CutInTrackHeader", [] { return Cut(MakeMidi({}), 20); }, "cut off: 20 of 22 bytes"},
    {"CutInTrack", [] { return Cut(MakeMidi({}), 40); }, "cut off: 40 of 52 bytes"},
    {"CutInLastTrack", [] { return Cut(MakeMidi({}), MakeMidi({}).size() - 1); }, "cut off"},
    {"HeaderLength",
     [] {
       Bytes bytes = MakeMidi({});
       PutBe32(bytes, 4, 8);
       return bytes;
     },
     "MIDI header of 8 bytes (must be 6)"},
    {"Format2", [] { return Header(8, 2); }, "MIDI format 2 is not supported"},
    {"NoTracks", [] { return Header(10, 0); }, "0 tracks is out of range (1 to 32)"},
    {"TooManyTracks",
     [] {
       return MakeMidi({1, 33});
     },
     "33 tracks is out of range (1 to 32)"},
    {"MissingTrack", [] { return Header(10, 3); }, "cut off"},
    {"DivisionZero", [] { return Header(12, 0); }, "division 0 is out of range"},
    {"Smpte", [] { return Header(12, 0xE728); }, "SMPTE time division is not supported"},
    {"NotATrack",
     [] {
       Bytes bytes = MakeMidi({});
       bytes[17] = 'x';
       return bytes;
     },
     "MIDI track 1 is missing (found \"MTrx\" instead of \"MTrk\")"},
    {"TrackLengthPastEnd",
     [] {
       Bytes bytes = MakeMidi({1, 1});
       PutBe32(bytes, 18, 0x7FFFFFFF);
       return bytes;
     },
     "cut off: 52 of 2,147,483,669 bytes"},
    {"EmptyTrack", [] { return TuneWith({}); }, "MIDI track 2 has no end-of-track event"},
    {"NoEndOfTrack", [] { return TuneWith(NoteEvents(0)); },
     "MIDI track 2 has no end-of-track event"},
    {"TextInsteadOfEnd",
     [] {
       return TuneWith(Cat(NoteEvents(0), {0x00, 0xFF, 0x01, 0x00}));
     },
     "MIDI track 2 has no end-of-track event"},
    {"TrackLengthShort",
     [] { return TuneWith(Cut(Cat(NoteEvents(0), kEndOfTrack), NoteEvents(0).size() + 2)); },
     "MIDI track 2 ends in the middle of an event"},
    {"EndOfTrackWithData",
     [] {
       return TuneWith(Cat(NoteEvents(0), {0x00, 0xFF, 0x2F, 0x01, 0x00}));
     },
     "end-of-track event with data in it"},
    {"DataAfterEnd",
     [] {
       return TuneWith(Cat(Cat(NoteEvents(0), kEndOfTrack), {0x00, 0xC0, 0x05}));
     },
     "MIDI track 2 has data after its end-of-track event"},
    {"ProgramFF",
     [] {
       return TuneWith(Cat({0x00, 0xC0, 0xFF}, kEndOfTrack));
     },
     "data byte of 0xFF (at byte 2)"},
    {"Velocity80",
     [] {
       return TuneWith(Cat({0x00, 0x90, 0x3C, 0x80}, kEndOfTrack));
     },
     "data byte of 0x80"},
    {"NoteAbove127",
     [] {
       return TuneWith(Cat({0x00, 0x99, 0xA0, 0x40}, kEndOfTrack));
     },
     "data byte of 0xA0"},
    {"RunningStatusFirst",
     [] {
       return TuneWith(Cat({0x00, 0x3C, 0x40}, kEndOfTrack));
     },
     "a data byte where an event should start"},
    {"RunningStatusAfterMeta",
     [] {
       return TuneWith(Cat({0x00, 0xFF, 0x01, 0x01, 'a', 0x00, 0x3C, 0x40}, kEndOfTrack));
     },
     "a data byte where an event should start"},
    {"LongDelay",
     [] {
       return TuneWith(Cat({0x81, 0x80, 0x80, 0x80, 0x00, 0xC0, 0x05}, kEndOfTrack));
     },
     "time value longer than four bytes"},
    {"CutInDelay",
     [] {
       return TuneWith({0x00, 0xC0, 0x05, 0x81});
     },
     "ends in the middle of an event"},
    {"CutInNote",
     [] {
       return TuneWith({0x00, 0x90, 0x3C});
     },
     "ends in the middle of an event"},
    {"MetaPastEnd",
     [] {
       return TuneWith(Cat({0x00, 0xFF, 0x01, 0x40, 'a'}, kEndOfTrack));
     },
     "meta event running past its end"},
    {"MetaLengthLong",
     [] {
       return TuneWith(Cat({0x00, 0xFF, 0x01, 0x81, 0x80, 0x80, 0x80, 0x00}, kEndOfTrack));
     },
     "meta event length longer than four bytes"},
    {"SysexPastEnd",
     [] {
       return TuneWith(Cat({0x00, 0xF0, 0x7F, 0x7E}, kEndOfTrack));
     },
     "sysex event running past its end"},
    {"SysexLengthLong",
     [] {
       return TuneWith(Cat({0x00, 0xF7, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}, kEndOfTrack));
     },
     "sysex length longer than four bytes"},
    {"ShortTempo",
     [] {
       return TuneWith(Cat({0x00, 0xFF, 0x51, 0x02, 0x07, 0xA1}, kEndOfTrack));
     },
     "tempo event of 2 bytes (must be 3)"},
    {"SongPosition",
     [] {
       return TuneWith(Cat({0x00, 0xF2, 0x00, 0x00}, kEndOfTrack));
     },
     "event 0xF2 that a MIDI file cannot hold"},
    {"Undefined",
     [] {
       return TuneWith(Cat({0x00, 0xF4}, kEndOfTrack));
     },
     "event 0xF4"},
    {"EndlessTune",
     [] {
       return TuneWith(Cat({0xFF, 0xFF, 0xFF, 0x7F, 0xC0, 0x05}, kEndOfTrack), 1);
     },
     "MIDI track 2 lasts over 65,536 beats"},
    // Allegro's patch scan takes this first delay for a program change of 0x80.
    {"FirstDelayMisread",
     [] {
       return TuneWith(Cat({0xC0, 0x80, 0x00, 0xC0, 0x05}, kEndOfTrack));
     },
     "MIDI track 2 starts with a delay that Allegro misreads"},
    {"FirstDelayMisreadAsDrum",
     [] {
       return TuneWith(Cat({0x99, 0x80, 0x00, 0xC0, 0x05}, kEndOfTrack));
     },
     "starts with a delay that Allegro misreads"},
};

class BadTune : public ::testing::TestWithParam<BadFile> {};
TEST_P(BadTune, IsRefused) { ExpectRefused(CheckMidiFile, GetParam(), "tune.mid"); }
INSTANTIATE_TEST_SUITE_P(Midi, BadTune, ::testing::ValuesIn(kBadTunes), CaseName);

// ---- Files that are not plain files, or too much of one ------------------

TEST(AssetFile, RefusedBeforeItsContentsAreRead) {
  std::string dir = ScratchDir();
  std::string fifo = dir + "/fifo.bmp";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string large = dir + "/large.mid";
  ASSERT_TRUE(WriteBytes(large, MakeMidi({})));
  ASSERT_EQ(truncate(large.c_str(), off_t(kAssetMaxBytes) + 1), 0);
  std::string empty = Write(dir, "empty.wav", {});
  fs::create_directory(dir + "/dir.bmp");

  struct {
    std::string path;
    std::string (*check)(const char*);
    const char* reason;
  } cases[] = {
      {dir + "/absent.bmp", CheckBitmapFile, "missing"},
      {dir + "/absent.wav", CheckSampleFile, "missing"},
      {dir + "/absent.mid", CheckMidiFile, "missing"},
      {empty + "/inside.wav", CheckSampleFile, "missing"},
      {dir + "/dir.bmp", CheckBitmapFile, "not a file"},
      // A FIFO with no writer would block a reader for ever.
      {fifo, CheckBitmapFile, "not a file"},
      {"/dev/zero", CheckSampleFile, "not a file"},
      {empty, CheckSampleFile, "empty"},
      {large, CheckMidiFile, "too large: 67,108,865 bytes (at most 67,108,864)"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.check(c.path.c_str()), c.reason) << c.path;
}

TEST(AssetFile, LargestAcceptedSizeIsRead) {
  std::string dir = ScratchDir();
  // A tune with a track of meta text filling the file to the limit.
  std::size_t text = kAssetMaxBytes - (14 + 8 + 30 + 8 + 7 + 4);
  Bytes events = Cat({0x00, 0xFF, 0x01}, VarLen(text));
  events.resize(events.size() + text, 'a');
  Bytes tune = MidiFile(1, 96, {Cat(TempoEvents(), kEndOfTrack), Cat(events, kEndOfTrack)});
  ASSERT_EQ(tune.size(), kAssetMaxBytes);
  std::string path = Write(dir, "tune.mid", tune);
  EXPECT_EQ(CheckMidiFile(path.c_str()), "");
  EXPECT_EQ(CheckMidiBytes(tune.data(), tune.size()), "");
  tune.push_back(0);
  EXPECT_EQ(CheckMidiBytes(tune.data(), tune.size()),
            "too large: 67,108,865 bytes (at most 67,108,864)");
}

// ---- Accepted files, read back by Allegro --------------------------------

class GoodPicture : public ::testing::TestWithParam<PictureSpec> {};
TEST_P(GoodPicture, IsAcceptedAndLoadsAsMade) {
  std::string path = Write(ScratchDir(), "picture.bmp", MakeBitmap(GetParam()));
  ASSERT_EQ(CheckBitmapFile(path.c_str()), "");
  ExpectPicture(path, GetParam());
}
INSTANTIATE_TEST_SUITE_P(Bmp, GoodPicture,
                         ::testing::Values(PictureSpec{1, 1, 24}, PictureSpec{5, 3, 24},
                                           PictureSpec{6, 2, 24, 0, 10}, PictureSpec{3, 2, 8},
                                           PictureSpec{7, 3, 8, 16}, PictureSpec{1, 5, 8, 1},
                                           PictureSpec{5, 3, 8, 200, 6}, PictureSpec{5, 3, 16},
                                           PictureSpec{2, 2, 16}, PictureSpec{5, 3, 32},
                                           PictureSpec{4096, 1, 8}, PictureSpec{1, 4096, 24},
                                           PictureSpec{880, 616, 24}, PictureSpec{480, 360, 24},
                                           PictureSpec{47, 21, 32}));

class GoodSound : public ::testing::TestWithParam<SoundSpec> {};
TEST_P(GoodSound, IsAcceptedAndLoadsAsMade) {
  std::string path = Write(ScratchDir(), "sound.wav", MakeWave(GetParam()));
  ASSERT_EQ(CheckSampleFile(path.c_str()), "");
  ExpectSound(path, GetParam());
}
INSTANTIATE_TEST_SUITE_P(Wav, GoodSound,
                         ::testing::Values(SoundSpec{1, 8, 8000, 1}, SoundSpec{1, 8, 11025, 3},
                                           SoundSpec{2, 8, 22050, 5}, SoundSpec{1, 16, 4000, 7},
                                           SoundSpec{2, 16, 192000, 9},
                                           SoundSpec{2, 16, 44100, 4, true},
                                           SoundSpec{1, 16, 22050, 6, false, 2},
                                           SoundSpec{1, 8, 22050, 5, true, 4}));

class GoodTune : public ::testing::TestWithParam<TuneSpec> {};
TEST_P(GoodTune, IsAcceptedAndLoadsAsMade) {
  std::string path = Write(ScratchDir(), "tune.mid", MakeMidi(GetParam()));
  ASSERT_EQ(CheckMidiFile(path.c_str()), "");
  ExpectTune(path);
}
// A first delay of 128 ticks sends Allegro's patch scan astray only harmlessly.
INSTANTIATE_TEST_SUITE_P(Midi, GoodTune,
                         ::testing::Values(TuneSpec{0, 1}, TuneSpec{1, 1}, TuneSpec{1, 2},
                                           TuneSpec{1, 11}, TuneSpec{1, 32}, TuneSpec{1, 2, 1},
                                           TuneSpec{1, 2, 0x7FFF}, TuneSpec{1, 2, 96, 127},
                                           TuneSpec{1, 2, 96, 128}, TuneSpec{0, 1, 96, 5000}));

TEST(TuneLength, RunsToTheLimit) {
  std::string dir = ScratchDir();
  // 65,536 beats at one tick a beat, in delays of the largest size.
  Bytes events;
  for (unsigned left = kTuneMaxBeats; left > 0;) {
    unsigned delay = left > 0x7F ? 0x7F : left;
    Bytes v = VarLen(delay);
    events.insert(events.end(), v.begin(), v.end());
    events.insert(events.end(), {0xFF, 0x01, 0x00});
    left -= delay;
  }
  std::string path = Write(dir, "tune.mid", MidiFile(0, 1, {Cat(events, kEndOfTrack)}));
  EXPECT_EQ(CheckMidiFile(path.c_str()), "");
  events.insert(events.begin(), {0x01, 0xFF, 0x01, 0x00});
  path = Write(dir, "longer.mid", MidiFile(0, 1, {Cat(events, kEndOfTrack)}));
  EXPECT_EQ(CheckMidiFile(path.c_str()), "MIDI track 1 lasts over 65,536 beats");
}

// What the checks refuse beyond the plain BMP, Allegro itself cannot read.
TEST(PictureSupport, OnlyWhatAllegroReadsIsAccepted) {
  std::string dir = ScratchDir();
  Bytes topDown = MakeBitmap({4, 2, 24});
  PutLe32(topDown, kHeight, unsigned(-2));
  Bytes v5 = MakeBitmap({4, 2, 24});
  PutLe32(v5, kInfoSize, 124);
  v5.insert(v5.begin() + 54, 84, 0);
  PutLe32(v5, kPixelOffset, 54 + 84);
  for (const auto& [name, bytes] : {std::pair{"topdown.bmp", topDown}, std::pair{"v5.bmp", v5}}) {
    std::string path = Write(dir, name, bytes);
    EXPECT_NE(CheckBitmapFile(path.c_str()), "") << name;
    BITMAP* bmp = load_bitmap(path.c_str(), nullptr);
    EXPECT_EQ(bmp, nullptr) << name;
    if (bmp) destroy_bitmap(bmp);
  }
}

// ---- Files written by common tools ---------------------------------------

// The contents of a WAV file's "data" chunk.
Bytes DataChunk(const Bytes& file) {
  for (std::size_t pos = 12; pos + 8 <= file.size();) {
    std::size_t length = file[pos + 4] | (file[pos + 5] << 8) | (file[pos + 6] << 16) |
                         (std::size_t(file[pos + 7]) << 24);
    if (std::equal(file.begin() + pos, file.begin() + pos + 4, "data") &&
        pos + 8 + length <= file.size())
      return Bytes(file.begin() + pos + 8, file.begin() + pos + 8 + length);
    pos += 8 + length + length % 2;
  }
  return {};
}

std::string RunTool(const std::string& command) {
  int status = std::system(command.c_str());
  return status == 0 ? "" : command + " failed with status " + std::to_string(status);
}

TEST(ToolFiles, ImageMagickBmp3IsAccepted) {
  if (std::string(SUBWAVE_CONVERT).empty())
    GTEST_SKIP() << "ImageMagick's convert is not installed";
  std::string dir = ScratchDir();
  // 40 x 30 in at most 256 colours, so that the palette version is exact.
  PictureSpec source{40, 30, 8};
  std::string from = Write(dir, "source.bmp", MakeBitmap(source));
  struct {
    const char* name;
    const char* options;
    int bits;
  } outputs[] = {{"im24.bmp", "-type truecolor BMP3:", 24},
                 {"im8.bmp", "-type palette -compress none BMP3:", 8}};
  for (const auto& out : outputs) {
    std::string path = dir + "/" + out.name;
    ASSERT_EQ(RunTool(std::string(SUBWAVE_CONVERT) + " " + from + " " + out.options + path), "");
    Bytes bytes = ReadBytes(path);
    ASSERT_GE(bytes.size(), 54u);
    EXPECT_EQ(bytes[kBits], out.bits) << out.name;
    EXPECT_EQ(CheckBitmapFile(path.c_str()), "") << out.name;
    ExpectPicture(path, source);
  }
}

TEST(ToolFiles, ImageMagickDefaultsAreRefusedWithAWayOut) {
  if (std::string(SUBWAVE_CONVERT).empty())
    GTEST_SKIP() << "ImageMagick's convert is not installed";
  std::string dir = ScratchDir();
  std::string from = Write(dir, "source.bmp", MakeBitmap({40, 30, 8}));
  struct {
    const char* name;
    const char* options;
    const char* reason;
  } outputs[] = {
      {"v5.bmp", "", "version 5 headers are not supported (save it with the 40-byte header"},
      {"rle.bmp", "-type palette BMP3:", "compressed BMP pictures are not supported"}};
  for (const auto& out : outputs) {
    std::string path = dir + "/" + out.name;
    ASSERT_EQ(RunTool(std::string(SUBWAVE_CONVERT) + " " + from + " " + out.options + path), "");
    EXPECT_NE(CheckBitmapFile(path.c_str()).find(out.reason), std::string::npos)
        << out.name << ": " << CheckBitmapFile(path.c_str());
  }
}

TEST(ToolFiles, SoxWavIsAccepted) {
  if (std::string(SUBWAVE_SOX).empty()) GTEST_SKIP() << "sox is not installed";
  std::string dir = ScratchDir();
  struct {
    int channels, bits, rate;
    const char* length;
  } outputs[] = {{1, 16, 22050, "0.05"},
                 {2, 8, 11025, "0.0501"},
                 {1, 8, 8000, "0.000375"},
                 {2, 16, 44100, "0.1"}};
  for (const auto& out : outputs) {
    std::string path =
        dir + "/sox-" + std::to_string(out.channels) + "-" + std::to_string(out.bits) + ".wav";
    ASSERT_EQ(RunTool(std::string(SUBWAVE_SOX) + " -n -r " + std::to_string(out.rate) + " -b " +
                      std::to_string(out.bits) + " -c " + std::to_string(out.channels) + " " +
                      path + " synth " + out.length + " sine 440"),
              "");
    EXPECT_EQ(CheckSampleFile(path.c_str()), "") << path;
    SAMPLE* sample = load_sample(path.c_str());
    ASSERT_NE(sample, nullptr) << path;
    EXPECT_EQ(sample->bits, out.bits);
    EXPECT_EQ(sample->stereo != 0, out.channels == 2);
    EXPECT_EQ(sample->freq, out.rate);
    Bytes data = DataChunk(ReadBytes(path));
    ASSERT_EQ(data.size(), sample->len * out.channels * out.bits / 8) << path;
    int wrong = 0;
    for (std::size_t i = 0; i < sample->len * out.channels; ++i) {
      int want = out.bits == 8 ? data[i] : ((data[2 * i] | (data[2 * i + 1] << 8)) ^ 0x8000);
      int got = out.bits == 8 ? static_cast<unsigned char*>(sample->data)[i]
                              : static_cast<unsigned short*>(sample->data)[i];
      if (got != want && ++wrong <= 3)
        ADD_FAILURE() << path << " sample " << i << " is " << got << ", not " << want;
    }
    destroy_sample(sample);
  }
}

// ---- The game's own files ------------------------------------------------

TEST(GameFiles, AreAcceptedAndLoad) {
  const fs::path data = SUBWAVE_DATA_DIR;
  const char* pictures[] = {"subscribers.bmp", "icecream.bmp", "space.bmp"};
  const char* sounds[] = {"RPGM2k-dark6.wav", "RPGM2k-explode2.wav"};
  const char* tune = "RPGMXP-Negative01.mid";
  for (const char* name : {pictures[0], pictures[1], pictures[2], sounds[0], sounds[1], tune})
    if (!fs::exists(data / name))
      GTEST_SKIP() << "the game's files are not generated yet: no " << name;

  for (const char* name : pictures) {
    std::string path = (data / name).string();
    EXPECT_EQ(CheckBitmapFile(path.c_str()), "") << name;
    BITMAP* bmp = load_bitmap(path.c_str(), nullptr);
    EXPECT_NE(bmp, nullptr) << name;
    if (bmp) destroy_bitmap(bmp);
  }
  for (const char* name : sounds) {
    std::string path = (data / name).string();
    EXPECT_EQ(CheckSampleFile(path.c_str()), "") << name;
    SAMPLE* sample = load_sample(path.c_str());
    EXPECT_NE(sample, nullptr) << name;
    if (sample) destroy_sample(sample);
  }
  std::string path = (data / tune).string();
  EXPECT_EQ(CheckMidiFile(path.c_str()), "");
  ExpectTune(path);
}

}  // namespace
