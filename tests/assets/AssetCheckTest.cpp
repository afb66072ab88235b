// Tests of the asset checks: spoiled files refused with their reason; ours,
// ImageMagick's, sox's and the game's accepted and read back right by Allegro.
#include <allegro.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "AssetCheck.h"
#include "AssetSamples.h"

namespace fs = std::filesystem;

// GoogleTest finds PrintTo by argument-dependent lookup and prints a case's parameter with it, so
// these overloads stand outside the unnamed namespace, beside the types they print. Without them a
// failing case would show its layout as raw bytes.
void PrintTo(const PictureLayout& p, std::ostream* os) {
  *os << p.width << "x" << p.height << " at " << p.bits << " bits, " << p.colours
      << " colours, gap " << p.gap;
}
void PrintTo(const SoundLayout& s, std::ostream* os) {
  *os << s.channels << " channels of " << s.bits << " bits at " << s.rate << ", " << s.frames
      << " frames" << (s.listChunk ? ", LIST" : "") << ", fmt +" << s.formatExtra;
}
void PrintTo(const TuneLayout& t, std::ostream* os) {
  *os << "format " << t.format << ", " << t.tracks << " tracks, division " << t.division
      << ", first delay " << t.firstDelay;
}

namespace {

// SYSTEM_NONE starts Allegro without a window or a display, which is enough for its file loaders.
// GoogleTest owns the registered environment and runs SetUp once before the first test.
class AllegroEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    ASSERT_EQ(install_allegro(SYSTEM_NONE, &errno, atexit), 0);
    // load_bitmap converts to the current colour depth, and ExpectPicture takes pixels apart with
    // the 16-bit functions, so the depth must be set before any picture is loaded.
    set_color_depth(16);
  }
};
::testing::Environment* const allegroEnvironment =
    ::testing::AddGlobalTestEnvironment(new AllegroEnvironment);

// A directory of its own for each test, under the test's working directory.
std::string MakeScratchDir() {
  // There is a current test only while one runs, so call this from a test body or its helpers.
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  // Parameterised tests have slashes in both names, which would make nested directories:
  // Bmp/BadPicture.IsRefused/NotBmp becomes Bmp_BadPicture.IsRefused_NotBmp.
  std::string name = std::string(info->test_suite_name()) + "." + info->name();
  for (char& c : name)
    if (c == '/') c = '_';
  fs::path dir = fs::current_path() / "asset-check-files" / name;
  // Clears what an earlier run left behind. It also means that a second call in the same test
  // would delete the files written after the first.
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir.string();
}

// Uses EXPECT_TRUE because the ASSERT macros need a function returning void; a failed write is
// reported and the path is returned all the same.
std::string WriteFile(const std::string& dir, const std::string& name, const Bytes& bytes) {
  std::string path = dir + "/" + name;
  EXPECT_TRUE(WriteBytes(path, bytes)) << path;
  return path;
}

// Takes the bytes by value, so the caller's file stays whole. The size should not exceed the
// file's, as resize would then pad it instead of cutting.
Bytes CutTo(Bytes bytes, std::size_t size) {
  bytes.resize(size);
  return bytes;
}

// A 16-bit pixel keeps five bits of red and blue, steps of about 8 levels, so a colour that went
// through Allegro comes back only this close to the one in the file.
bool IsNear(int a, int b) { return a - b <= 8 && b - a <= 8; }

// Allegro's 16-bit picture shows each pixel in the colour the layout put there.
void ExpectPicture(const std::string& path, const PictureLayout& layout) {
  // A failed ASSERT in this helper leaves the helper only; the calling test goes on.
  BITMAP* bmp = load_bitmap(path.c_str(), nullptr);
  ASSERT_NE(bmp, nullptr) << path;
  EXPECT_EQ(bitmap_color_depth(bmp), 16);
  EXPECT_EQ(bmp->w, layout.width);
  EXPECT_EQ(bmp->h, layout.height);
  int wrong = 0;
  // Both bounds are tested so that a picture of the wrong size is compared only where it and the
  // layout overlap; the size itself has been reported above.
  for (int y = 0; y < bmp->h && y < layout.height; ++y) {
    for (int x = 0; x < bmp->w && x < layout.width; ++x) {
      int c = getpixel(bmp, x, y);
      Rgb want = GetPictureColour(layout, x, y);
      if (!IsNear(getr16(c), want.r) || !IsNear(getg16(c), want.g) || !IsNear(getb16(c), want.b)) {
        // Three wrong pixels are enough to fail the test and show a pattern; a picture that is
        // wrong throughout would otherwise print a message for every pixel.
        if (++wrong <= 3)
          ADD_FAILURE() << path << " pixel (" << x << ", " << y << ") is " << getr16(c) << ","
                        << getg16(c) << "," << getb16(c) << ", not " << want.r << "," << want.g
                        << "," << want.b;
      }
    }
  }
  destroy_bitmap(bmp);
}

void ExpectSound(const std::string& path, const SoundLayout& layout) {
  SAMPLE* sample = load_sample(path.c_str());
  ASSERT_NE(sample, nullptr) << path;
  EXPECT_EQ(sample->bits, layout.bits);
  EXPECT_EQ(sample->stereo != 0, layout.channels == 2);
  EXPECT_EQ(sample->freq, layout.rate);
  // Allegro counts len in frames, a stereo pair being one. This is an ASSERT because the loop
  // below reads the data up to this length.
  ASSERT_EQ(sample->len, unsigned(layout.frames));
  int wrong = 0;
  for (int frame = 0; frame < layout.frames; ++frame) {
    for (int channel = 0; channel < layout.channels; ++channel) {
      // Channels are interleaved: in stereo, frame 3 of channel 1 is value 3 * 2 + 1 = 7.
      int i = frame * layout.channels + channel;
      // Allegro keeps samples unsigned at both widths, so GetSoundValue is compared with unsigned
      // values even at 16 bits, which a WAV file stores signed.
      int value = layout.bits == 8 ? static_cast<unsigned char*>(sample->data)[i]
                                   : static_cast<unsigned short*>(sample->data)[i];
      if (value != GetSoundValue(layout, frame, channel) && ++wrong <= 3)
        ADD_FAILURE() << path << " frame " << frame << " channel " << channel << " is " << value;
    }
  }
  destroy_sample(sample);
}

// Allegro's MIDI holds every track of the file, byte for byte.
void ExpectTune(const std::string& path) {
  // Walks the file's chunks next to Allegro's tracks. It indexes the bytes without testing their
  // number, so the path must name a whole MIDI file whose tracks follow each other directly.
  Bytes file = ReadBytes(path);
  MIDI* midi = load_midi(path.c_str());
  ASSERT_NE(midi, nullptr) << path;
  // MIDI numbers are big-endian. The header chunk has its track count at bytes 10 and 11 and its
  // division at 12 and 13.
  EXPECT_EQ(midi->divisions, int((file[12] << 8) | file[13]));
  int tracks = (file[10] << 8) | file[11];
  // The first track follows the header's 8 bytes of id and length and its 6 bytes of data.
  std::size_t pos = 14;
  for (int t = 0; t < MIDI_TRACKS; ++t) {
    // Goes through all of Allegro's track slots, so a track it made up beyond the file's count
    // would be found too.
    if (t >= tracks) {
      EXPECT_EQ(midi->track[t].data, nullptr);
      continue;
    }
    // A track is a 4-byte id, a 4-byte length and then the events, hence the length at pos + 4,
    // the events at pos + 8 and the next track 8 + length further on.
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
  // Also the end of the test's name through NameCase, so it must be unique in its table and made
  // of letters and digits.
  const char* name;
  // Called when the test runs, so that large files are not all built, and kept in memory, at the
  // start of the program.
  std::function<Bytes()> make;
  const char* reason;  // a part of the reason that says what is wrong
};

void PrintTo(const BadFile& bad, std::ostream* os) { *os << bad.name; }

// Names a case by its entry instead of its index, so adding an entry in the middle of a table does
// not rename the ones after it.
std::string NameCase(const ::testing::TestParamInfo<BadFile>& info) { return info.param.name; }

// Writes the spoiled bytes under a fixed file name and runs one check on them. An accepted file
// gives an empty reason, in which bad.reason is not found, so wrongly accepting a file fails here
// as well.
void ExpectRefused(std::string (*check)(const char*), const BadFile& bad, const char* fileName) {
  std::string dir = MakeScratchDir();
  std::string path = WriteFile(dir, fileName, bad.make());
  std::string reason = check(path.c_str());
  EXPECT_NE(reason.find(bad.reason), std::string::npos) << "reason: " << reason;
  // One line, read after the file's own name, which it does not repeat.
  EXPECT_EQ(reason.find('\n'), std::string::npos) << reason;
  EXPECT_EQ(reason.find(dir), std::string::npos) << reason;
}

// Field offsets of the BMP file and info headers.
constexpr std::size_t pixelOffsetAt = 10, infoSizeAt = 14, widthAt = 18, heightAt = 22,
                      planesAt = 26, bitsAt = 28, compressionAt = 30, coloursUsedAt = 46;

// Three rows of 5 * 3 = 15 bytes, each padded to 16, after 54 bytes of headers: 54 + 48 = 102
// bytes, the total that the cut-off reasons below name.
const PictureLayout basePicture{5, 3, 24};
// Sixteen palette entries of 4 bytes put the pixels at 54 + 64 = 118; three rows of 7 bytes padded
// to 8 end the file at 142.
const PictureLayout palettePicture{7, 3, 8, 16};

// Overwrites one little-endian field of a valid picture. Pass wide = false for the 2-byte fields:
// four bytes written at planesAt (26) would also wipe the bit count at 28.
Bytes SpoilPicture(std::size_t at, unsigned value, bool wide = true,
                   const PictureLayout& layout = basePicture) {
  Bytes bytes = MakeBitmap(layout);
  if (wide)
    PutLe32(bytes, at, value);
  else
    PutLe16(bytes, at, value);
  return bytes;
}

// Each entry starts from a picture that passes and names the reason expected first. The least size
// of 58 is 54 bytes of headers and one padded row of 4. PixelsPastEnd expects the new offset plus
// the rows, 1,000,000 + 48. In PaletteOverPixels a count of 0 stands for the full 256 colours at 8
// bits, 1,024 bytes where only 64 lie before the pixels.
const BadFile badPictures[] = {
    {"NotBmp", [] { return SpoilPicture(0, 'P' | ('K' << 8), false); },
     "not a BMP picture (no \"BM\" signature)"},
    {"OneByte", [] { return CutTo(MakeBitmap(basePicture), 1); },
     "cut off: 1 of at least 58 bytes"},
    {"CutInFileHeader", [] { return CutTo(MakeBitmap(basePicture), 10); },
     "cut off: 10 of at least"},
    {"CutInInfoHeader", [] { return CutTo(MakeBitmap(basePicture), 30); },
     "cut off: 30 of at least"},
    {"CutBeforePixels", [] { return CutTo(MakeBitmap(basePicture), 54); },
     "cut off: 54 of 102 bytes"},
    {"CutInPixels", [] { return CutTo(MakeBitmap(basePicture), 101); },
     "cut off: 101 of 102 bytes"},
    {"CutInPalette", [] { return CutTo(MakeBitmap(palettePicture), 80); },
     "cut off: 80 of 142 bytes"},
    {"Os2Header", [] { return SpoilPicture(infoSizeAt, 12); }, "OS/2"},
    {"V4Header", [] { return SpoilPicture(infoSizeAt, 108); },
     "version 4 headers are not supported"},
    {"V5Header", [] { return SpoilPicture(infoSizeAt, 124); },
     "version 5 headers are not supported"},
    {"UnknownHeader", [] { return SpoilPicture(infoSizeAt, 64); },
     "unknown BMP header of 64 bytes"},
    {"WidthZero", [] { return SpoilPicture(widthAt, 0); }, "width 0 is out of range (1 to 4096)"},
    {"WidthNegative", [] { return SpoilPicture(widthAt, unsigned(-5)); },
     "width -5 is out of range"},
    {"WidthHuge", [] { return SpoilPicture(widthAt, 20000); },
     "width 20000 is out of range (1 to 4096)"},
    {"HeightZero", [] { return SpoilPicture(heightAt, 0); }, "height 0 is out of range"},
    {"HeightHuge", [] { return SpoilPicture(heightAt, 4097); }, "height 4097 is out of range"},
    {"TopDown", [] { return SpoilPicture(heightAt, unsigned(-3)); }, "top-down"},
    {"HeightVeryNegative", [] { return SpoilPicture(heightAt, 0x80000000u); },
     "height -2147483648 is out of range"},
    // 65536 x 65536 at 8 bits: a byte count that overflows 32 bits.
    {"SizeOverflow",
     [] {
       // 65536 * 65536 is 2^32, which is 0 in 32 bits, so a size worked out that way would look
       // small enough. The expected reason is the width, found before any question of size.
       Bytes bytes = SpoilPicture(widthAt, 65536, true, palettePicture);
       PutLe32(bytes, heightAt, 65536);
       return bytes;
     },
     "width 65536 is out of range"},
    {"TwoPlanes", [] { return SpoilPicture(planesAt, 2, false); }, "2 colour planes (must be 1)"},
    {"OneBit", [] { return SpoilPicture(bitsAt, 1, false); }, "1 bits per pixel is not supported"},
    {"FourBits", [] { return SpoilPicture(bitsAt, 4, false); },
     "4 bits per pixel is not supported"},
    {"FifteenBits", [] { return SpoilPicture(bitsAt, 15, false); },
     "15 bits per pixel is not supported"},
    {"Rle8", [] { return SpoilPicture(compressionAt, 1, true, palettePicture); },
     "compressed BMP pictures are not supported"},
    {"Rle4", [] { return SpoilPicture(compressionAt, 2); },
     "compressed BMP pictures are not supported"},
    {"BitFields", [] { return SpoilPicture(compressionAt, 3); },
     "bit-field colour masks are not supported"},
    {"Jpeg", [] { return SpoilPicture(compressionAt, 4); },
     "compressed BMP pictures are not supported"},
    {"PixelsInHeader", [] { return SpoilPicture(pixelOffsetAt, 40); },
     "pixel data offset 40 lies inside the header"},
    {"PixelsPastEnd", [] { return SpoilPicture(pixelOffsetAt, 1000000); },
     "cut off: 102 of 1,000,048 bytes"},
    {"PaletteTooLarge", [] { return SpoilPicture(coloursUsedAt, 300, true, palettePicture); },
     "palette of 300 colours is too large"},
    {"PaletteOverPixels", [] { return SpoilPicture(coloursUsedAt, 0, true, palettePicture); },
     "palette of 256 colours does not fit before the pixel data"},
    {"ColourPastPalette", [] { return SpoilPicture(coloursUsedAt, 4, true, palettePicture); },
     "pixel (0, 2) uses colour 6 of a 4-colour palette"},
    // A header announcing 400 million pixels in a file of a few hundred bytes.
    {"HugeHeaderSmallFile",
     [] {
       Bytes bytes = SpoilPicture(widthAt, 20000);
       PutLe32(bytes, heightAt, 20000);
       return bytes;
     },
     "width 20000"},
    {"LargestPictureCut",
     [] {
       // The whole picture would take 54 + 1,024 + 4096 * 4096 = 16,778,294 bytes. At 822 bytes
       // the file ends inside its palette, yet the reason must give the total that the header
       // promises.
       return CutTo(MakeBitmap({4096, 4096, 8}), 822);
     },
     "cut off: 822 of 16,778,294 bytes"},
    {"SheetCut",
     [] {
       // The size of the avatar sheet, 10 x 7 cells of 88 pixels. Rows of 880 * 3 = 2,640 bytes
       // need no padding, so the total is 54 + 2,640 * 616 = 1,626,294.
       return CutTo(MakeBitmap({880, 616, 24}), 1204);
     },
     "cut off: 1,204 of 1,626,294 bytes"},
};

// Carries only the parameter type. Each table entry runs as a test of its own, with its own
// scratch directory, so one failing entry does not hide the others.
class BadPicture : public ::testing::TestWithParam<BadFile> {};
TEST_P(BadPicture, IsRefused) { ExpectRefused(CheckBitmapFile, GetParam(), "picture.bmp"); }
INSTANTIATE_TEST_SUITE_P(Bmp, BadPicture, ::testing::ValuesIn(badPictures), NameCase);

// Field offsets of the RIFF header and of the first two chunks MakeWave writes.
constexpr std::size_t riffSizeAt = 4, formatSizeAt = 16, formatTagAt = 20, channelsAt = 22,
                      rateAt = 24, byteRateAt = 28, blockAlignAt = 32, sampleBitsAt = 34,
                      dataIdAt = 36, dataSizeAt = 40;

// A frame is 2 channels of 2 bytes, so ten frames are 40 bytes after 44 bytes of headers: 84 in
// all. The matching block align is 4 and the byte rate 22,050 * 4 = 88,200.
const SoundLayout baseSound{2, 16, 22050, 10};

// Overwrites one field and leaves the sizes around it as they were. Totals in the reasons follow
// from that: a data size of 1000 promises 44 + 1000 = 1,044 bytes, a RIFF size of 1000 promises 8
// + 1000 = 1,008.
Bytes SpoilSound(std::size_t at, unsigned value, bool wide = true,
                 const SoundLayout& layout = baseSound) {
  Bytes bytes = MakeWave(layout);
  if (wide)
    PutLe32(bytes, at, value);
  else
    PutLe16(bytes, at, value);
  return bytes;
}

// Changes only the four letters of the id at this offset. The chunk's size and body stay, so a
// reader can still step over it as a chunk it does not know.
Bytes RenameChunk(Bytes bytes, std::size_t at, const char* id) {
  std::copy(id, id + 4, bytes.begin() + at);
  return bytes;
}

// Builds a chunk of id, size, body and padding and puts it in at a chunk boundary. The offset must
// be such a boundary, or the chunk would land in the middle of another one's body.
Bytes InsertChunk(Bytes bytes, std::size_t at, const char* id, const Bytes& body) {
  Bytes chunk(id, id + 4);
  // Makes room for the size field after the four letters; the next line fills it in.
  chunk.resize(8);
  PutLe32(chunk, 4, body.size());
  chunk.insert(chunk.end(), body.begin(), body.end());
  // RIFF chunks start at even offsets, but the padding byte is not counted in the chunk's size: a
  // body of 5 bytes has size 5 and takes 8 + 5 + 1 = 14 bytes.
  if (body.size() % 2) chunk.push_back(0);
  bytes.insert(bytes.begin() + at, chunk.begin(), chunk.end());
  // The RIFF size counts everything after its own first 8 bytes. It is brought up to date so that
  // the inserted chunk is the only thing wrong with the file.
  PutLe32(bytes, riffSizeAt, bytes.size() - 8);
  return bytes;
}

// The least size of 45 in these reasons is 44 bytes of headers and one byte of sound. NoFormat
// renames the format chunk, so the data chunk is met before any format is known; NoData renames
// the data chunk, so the walk ends without one.
const BadFile badSounds[] = {
    {"NotRiff", [] { return SpoilSound(0, 0x58464952); }, "not a WAV sound"},
    {"NotWave", [] { return SpoilSound(8, 0x20495641); }, "not a WAV sound"},
    {"ThreeBytes", [] { return CutTo(MakeWave(baseSound), 3); }, "cut off: 3 of at least 45 bytes"},
    {"CutInRiffHeader", [] { return CutTo(MakeWave(baseSound), 11); }, "cut off: 11 of 84 bytes"},
    {"CutInFormat", [] { return CutTo(MakeWave(baseSound), 30); }, "cut off: 30 of 84 bytes"},
    {"CutInData", [] { return CutTo(MakeWave(baseSound), 83); }, "cut off: 83 of 84 bytes"},
    {"RiffPastEnd", [] { return SpoilSound(riffSizeAt, 1000); }, "cut off: 84 of 1,008 bytes"},
    {"DataPastEnd", [] { return SpoilSound(dataSizeAt, 1000); }, "cut off: 84 of 1,044 bytes"},
    {"DataHuge", [] { return SpoilSound(dataSizeAt, 0x7FFFFFF0); },
     "cut off: 84 of 2,147,483,676 bytes"},
    {"Float", [] { return SpoilSound(formatTagAt, 3, false); }, "not PCM sound (format 3)"},
    {"Extensible", [] { return SpoilSound(formatTagAt, 0xFFFE, false); },
     "extensible WAV format is not supported"},
    {"NoChannels", [] { return SpoilSound(channelsAt, 0, false); }, "0 channels (must be 1 or 2)"},
    {"ThreeChannels", [] { return SpoilSound(channelsAt, 3, false); }, "3 channels"},
    {"TwelveBits", [] { return SpoilSound(sampleBitsAt, 12, false); },
     "12 bits per sample (must be 8 or 16)"},
    {"TwentyFourBits", [] { return SpoilSound(sampleBitsAt, 24, false); }, "24 bits per sample"},
    {"RateZero", [] { return SpoilSound(rateAt, 0); },
     "sample rate 0 is out of range (4,000 to 192,000)"},
    {"RateLow", [] { return SpoilSound(rateAt, 3999); }, "sample rate 3,999 is out of range"},
    {"RateHigh", [] { return SpoilSound(rateAt, 192001); }, "sample rate 192,001 is out of range"},
    {"BlockAlign", [] { return SpoilSound(blockAlignAt, 2, false); },
     "block align 2 does not match 2 channels of 16 bits"},
    {"ByteRate", [] { return SpoilSound(byteRateAt, 44100); },
     "byte rate 44,100 does not match the sample rate 22,050"},
    {"FormatTooShort", [] { return SpoilSound(formatSizeAt, 14); },
     "\"fmt \" chunk is too short (14 bytes"},
    {"NoFormat", [] { return RenameChunk(MakeWave(baseSound), 12, "fmx "); },
     "\"data\" chunk comes before the \"fmt \" chunk"},
    {"NoData", [] { return RenameChunk(MakeWave(baseSound), dataIdAt, "Data"); },
     "no \"data\" chunk"},
    {"DataBeforeFormat", [] { return InsertChunk(MakeWave(baseSound), 12, "data", Bytes(4, 1)); },
     "comes before the \"fmt \""},
    {"TwoFormats",
     [] {
       Bytes bytes = MakeWave(baseSound);
       // The copy is the sound's own 16 bytes of format, from 20 up to 36. Both formats are valid
       // and agree, so only their number can be refused.
       return InsertChunk(bytes, dataIdAt, "fmt ",
                          Bytes(bytes.begin() + formatTagAt, bytes.begin() + dataIdAt));
     },
     "more than one \"fmt \" chunk"},
    {"TwoData", [] { return InsertChunk(MakeWave(baseSound), 84, "data", Bytes(4, 1)); },
     "more than one \"data\" chunk"},
    {"EmptyData",
     [] {
       return MakeWave({2, 16, 22050, 0});
     },
     "empty \"data\" chunk"},
    {"PartFrame",
     [] {
       // Cutting at 36 drops the old data chunk before the new one goes in. Its 6 bytes hold one
       // 4-byte frame and half of another.
       return InsertChunk(CutTo(MakeWave(baseSound), dataIdAt), dataIdAt, "data", Bytes(6, 1));
     },
     "6 bytes is not a whole number of 4-byte frames"},
    {"OddChunkBeforeData",
     [] { return InsertChunk(MakeWave(baseSound), dataIdAt, "LIST", Bytes(5, 'a')); },
     "chunk \"LIST\" has an odd size and more chunks follow it"},
    {"OddDataThenChunk",
     [] {
       // Three mono 8-bit frames end at 44 + 3 = 47 and their padding byte at 48, so the new chunk
       // is correctly placed; what is refused is an odd chunk with another after it.
       return InsertChunk(MakeWave({1, 8, 8000, 3}), 48, "LIST", Bytes(4, 'a'));
     },
     "chunk \"data\" has an odd size"},
    {"StrayBytes",
     [] {
       Bytes bytes = MakeWave(baseSound);
       // Five bytes are too few for the 8-byte header of a further chunk, and the RIFF size does
       // not count them.
       bytes.insert(bytes.end(), 5, 0);
       return bytes;
     },
     "5 stray bytes after the last chunk"},
};

class BadSound : public ::testing::TestWithParam<BadFile> {};
TEST_P(BadSound, IsRefused) { ExpectRefused(CheckSampleFile, GetParam(), "sound.wav"); }
INSTANTIATE_TEST_SUITE_P(Wav, BadSound, ::testing::ValuesIn(badSounds), NameCase);

// Takes the first part by value and returns it extended, so calls can be nested around braced byte
// lists without changing shared pieces such as endOfTrack.
Bytes Join(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A tune whose second track is exactly the events given.
Bytes MakeTuneWith(const Bytes& events, int division = 96) {
  // The first track is a valid tempo track, so whatever is wrong in the given events is reported
  // for track 2. No end-of-track event is added: the caller joins one, or leaves it out on
  // purpose.
  return MakeMidiFile(1, division, {Join(MakeTempoEvents(), endOfTrack), events});
}

// Writes a 2-byte big-endian header field: the format is at 8, the track count at 10 and the
// division at 12.
Bytes SpoilTuneHeader(std::size_t at, unsigned value) {
  Bytes bytes = MakeMidi({});
  PutBe16(bytes, at, value);
  return bytes;
}

// The least size of 26 is a 14-byte header, an 8-byte track header and a 4-byte end-of-track
// event. The first track of MakeMidi has 30 bytes of events and so ends at 14 + 8 + 30 = 52, the
// total that CutInTrack expects.
const BadFile badTunes[] = {
    {"NotMidi",
     [] {
       // At 34 bytes the file is longer than the least size, so the signature is what gets
       // refused, not the length.
       return Join({'M', 'T', 'h', 'x'}, Bytes(30, 0));
     },
     "not a MIDI file (no \"MThd\" signature)"},
    {"RiffMidi",
     [] {
       return Join({'R', 'I', 'F', 'F'}, MakeMidi({}));
     },
     "not a MIDI file"},
    {"TwoBytes", [] { return CutTo(MakeMidi({}), 2); }, "cut off: 2 of at least 26 bytes"},
    {"CutInHeader", [] { return CutTo(MakeMidi({}), 13); }, "cut off: 13 of at least 26 bytes"},
    {"CutBeforeTrack", [] { return CutTo(MakeMidi({}), 14); }, "cut off: 14 of 22 bytes"},
    {"CutInTrackHeader", [] { return CutTo(MakeMidi({}), 20); }, "cut off: 20 of 22 bytes"},
    {"CutInTrack", [] { return CutTo(MakeMidi({}), 40); }, "cut off: 40 of 52 bytes"},
    {"CutInLastTrack", [] { return CutTo(MakeMidi({}), MakeMidi({}).size() - 1); }, "cut off"},
    {"HeaderLength",
     [] {
       Bytes bytes = MakeMidi({});
       // The header's length field is at byte 4. Only the number changes; the header still has 6
       // bytes of data.
       PutBe32(bytes, 4, 8);
       return bytes;
     },
     "MIDI header of 8 bytes (must be 6)"},
    {"Format2", [] { return SpoilTuneHeader(8, 2); }, "MIDI format 2 is not supported"},
    {"NoTracks", [] { return SpoilTuneHeader(10, 0); }, "0 tracks is out of range (1 to 32)"},
    {"TooManyTracks",
     [] {
       return MakeMidi({1, 33});
     },
     "33 tracks is out of range (1 to 32)"},
    {"MissingTrack", [] { return SpoilTuneHeader(10, 3); }, "cut off"},
    {"DivisionZero", [] { return SpoilTuneHeader(12, 0); }, "division 0 is out of range"},
    {"Smpte", [] { return SpoilTuneHeader(12, 0xE728); }, "SMPTE time division is not supported"},
    {"NotATrack",
     [] {
       Bytes bytes = MakeMidi({});
       // The first track's id is at bytes 14 to 17, so this changes its last letter and gives
       // MTrx.
       bytes[17] = 'x';
       return bytes;
     },
     "MIDI track 1 is missing (found \"MTrx\" instead of \"MTrk\")"},
    {"TrackLengthPastEnd",
     [] {
       Bytes bytes = MakeMidi({1, 1});
       // The first track's length is at 14 + 4 = 18. The events start at 22, so the promised size
       // is 22 + 2,147,483,647 = 2,147,483,669, more than a signed 32-bit number holds.
       PutBe32(bytes, 18, 0x7FFFFFFF);
       return bytes;
     },
     "cut off: 52 of 2,147,483,669 bytes"},
    {"EmptyTrack", [] { return MakeTuneWith({}); }, "MIDI track 2 has no end-of-track event"},
    {"NoEndOfTrack", [] { return MakeTuneWith(MakeNoteEvents(0)); },
     "MIDI track 2 has no end-of-track event"},
    {"TextInsteadOfEnd",
     [] {
       // An empty text event in the place of the last event: also a meta event without data, but
       // of type 0x01 instead of 0x2F.
       return MakeTuneWith(Join(MakeNoteEvents(0), {0x00, 0xFF, 0x01, 0x00}));
     },
     "MIDI track 2 has no end-of-track event"},
    {"TrackLengthShort",
     [] {
       // Keeps two bytes of the end-of-track event, its delay and the 0xFF, so the track stops
       // before the event's type.
       return MakeTuneWith(
           CutTo(Join(MakeNoteEvents(0), endOfTrack), MakeNoteEvents(0).size() + 2));
     },
     "MIDI track 2 ends in the middle of an event"},
    {"EndOfTrackWithData",
     [] {
       // A length of 1 makes the last 0x00 the event's data, so the track ends exactly where the
       // event does and only the data is wrong.
       return MakeTuneWith(Join(MakeNoteEvents(0), {0x00, 0xFF, 0x2F, 0x01, 0x00}));
     },
     "end-of-track event with data in it"},
    {"DataAfterEnd",
     [] {
       return MakeTuneWith(Join(Join(MakeNoteEvents(0), endOfTrack), {0x00, 0xC0, 0x05}));
     },
     "MIDI track 2 has data after its end-of-track event"},
    {"ProgramFF",
     [] {
       // Data bytes of channel events are below 0x80. The position in the reason counts from 0 at
       // the start of the track: delay, status 0xC0, then the 0xFF at byte 2.
       return MakeTuneWith(Join({0x00, 0xC0, 0xFF}, endOfTrack));
     },
     "data byte of 0xFF (at byte 2)"},
    {"Velocity80",
     [] {
       return MakeTuneWith(Join({0x00, 0x90, 0x3C, 0x80}, endOfTrack));
     },
     "data byte of 0x80"},
    {"NoteAbove127",
     [] {
       return MakeTuneWith(Join({0x00, 0x99, 0xA0, 0x40}, endOfTrack));
     },
     "data byte of 0xA0"},
    {"RunningStatusFirst",
     [] {
       // 0x3C has no status byte before it. Leaving the status out repeats the last one, and at
       // the start of a track there is none to repeat.
       return MakeTuneWith(Join({0x00, 0x3C, 0x40}, endOfTrack));
     },
     "a data byte where an event should start"},
    {"RunningStatusAfterMeta",
     [] {
       // The text event takes one byte of data. After the next delay comes 0x3C without a status,
       // and a meta event supplies none that could be repeated.
       return MakeTuneWith(Join({0x00, 0xFF, 0x01, 0x01, 'a', 0x00, 0x3C, 0x40}, endOfTrack));
     },
     "a data byte where an event should start"},
    {"LongDelay",
     [] {
       // A set top bit says that another byte of the number follows. Here four in a row have it,
       // so the delay takes a fifth byte, one more than a MIDI file allows.
       return MakeTuneWith(Join({0x81, 0x80, 0x80, 0x80, 0x00, 0xC0, 0x05}, endOfTrack));
     },
     "time value longer than four bytes"},
    {"CutInDelay",
     [] {
       // The track ends on 0x81, a delay byte whose top bit announces another one.
       return MakeTuneWith({0x00, 0xC0, 0x05, 0x81});
     },
     "ends in the middle of an event"},
    {"CutInNote",
     [] {
       return MakeTuneWith({0x00, 0x90, 0x3C});
     },
     "ends in the middle of an event"},
    {"MetaPastEnd",
     [] {
       // The text claims 0x40 = 64 bytes, but only its one letter and the 4 bytes of the
       // end-of-track event are left in the track.
       return MakeTuneWith(Join({0x00, 0xFF, 0x01, 0x40, 'a'}, endOfTrack));
     },
     "meta event running past its end"},
    {"MetaLengthLong",
     [] {
       return MakeTuneWith(Join({0x00, 0xFF, 0x01, 0x81, 0x80, 0x80, 0x80, 0x00}, endOfTrack));
     },
     "meta event length longer than four bytes"},
    {"SysexPastEnd",
     [] {
       // The length of 0x7F = 127 is followed by 5 bytes: the 0x7E and the end-of-track event.
       return MakeTuneWith(Join({0x00, 0xF0, 0x7F, 0x7E}, endOfTrack));
     },
     "sysex event running past its end"},
    {"SysexLengthLong",
     [] {
       return MakeTuneWith(Join({0x00, 0xF7, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}, endOfTrack));
     },
     "sysex length longer than four bytes"},
    {"ShortTempo",
     [] {
       return MakeTuneWith(Join({0x00, 0xFF, 0x51, 0x02, 0x07, 0xA1}, endOfTrack));
     },
     "tempo event of 2 bytes (must be 3)"},
    {"SongPosition",
     [] {
       // 0xF2 belongs to messages sent over a live connection; in a track, the bytes from 0xF0 up
       // are taken only for sysex (0xF0, 0xF7) and meta events (0xFF).
       return MakeTuneWith(Join({0x00, 0xF2, 0x00, 0x00}, endOfTrack));
     },
     "event 0xF2 that a MIDI file cannot hold"},
    {"Undefined",
     [] {
       return MakeTuneWith(Join({0x00, 0xF4}, endOfTrack));
     },
     "event 0xF4"},
    {"EndlessTune",
     [] {
       // The largest delay of four bytes, 0x0FFFFFFF = 268,435,455 ticks. With a division of 1
       // each tick is a beat, far over the limit although the track is only a few bytes long.
       return MakeTuneWith(Join({0xFF, 0xFF, 0xFF, 0x7F, 0xC0, 0x05}, endOfTrack), 1);
     },
     "MIDI track 2 lasts over 65,536 beats"},
    // Allegro's patch scan takes this first delay for a program change of 0x80.
    {"FirstDelayMisread",
     [] {
       // As a delay these bytes are 0x40 * 128 * 128 = 1,048,576 ticks, about 10,923 beats at a
       // division of 96. That is under the length limit, so only the misread start can be refused.
       return MakeTuneWith(Join({0xC0, 0x80, 0x00, 0xC0, 0x05}, endOfTrack));
     },
     "MIDI track 2 starts with a delay that Allegro misreads"},
    {"FirstDelayMisreadAsDrum",
     [] {
       // The same with a first byte that looks like a note on the drum channel. The delay is 0x19
       // * 128 * 128 = 409,600 ticks, about 4,267 beats, again within the limit.
       return MakeTuneWith(Join({0x99, 0x80, 0x00, 0xC0, 0x05}, endOfTrack));
     },
     "starts with a delay that Allegro misreads"},
};

class BadTune : public ::testing::TestWithParam<BadFile> {};
TEST_P(BadTune, IsRefused) { ExpectRefused(CheckMidiFile, GetParam(), "tune.mid"); }
INSTANTIATE_TEST_SUITE_P(Midi, BadTune, ::testing::ValuesIn(badTunes), NameCase);

// ---- Files that are not plain files, or too much of one ------------------

TEST(AssetFile, RefusedBeforeItsContentsAreRead) {
  std::string dir = MakeScratchDir();
  std::string fifo = dir + "/fifo.bmp";
  // A FIFO needs a real entry in the file system, so it is made here and removed with the scratch
  // directory on the next run.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string large = dir + "/large.mid";
  ASSERT_TRUE(WriteBytes(large, MakeMidi({})));
  // Extends a valid tune to one byte over the limit without writing 64 MiB. Its start would pass,
  // so only the size can be the reason.
  ASSERT_EQ(truncate(large.c_str(), off_t(assetMaxBytes) + 1), 0);
  std::string empty = WriteFile(dir, "empty.wav", {});
  fs::create_directory(dir + "/dir.bmp");

  // Each case pairs a path with the check for its kind. Unlike the tables above, the reason is
  // compared as a whole, so a change of wording in the checks must be made here too.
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
  std::string dir = MakeScratchDir();
  // A tune with a track of meta text filling the file to the limit.
  std::size_t text = assetMaxBytes - (14 + 8 + 30 + 8 + 7 + 4);
  // The length is between 2^21 and 2^28, so it takes four bytes and the event's start is 3 + 4 = 7
  // bytes, the 7 in the sum above. The rest of that sum is the file header, both track headers,
  // the 30 bytes of the first track and the last event.
  Bytes events = Join({0x00, 0xFF, 0x01}, EncodeVarLen(text));
  events.resize(events.size() + text, 'a');
  Bytes tune = MakeMidiFile(1, 96, {Join(MakeTempoEvents(), endOfTrack), Join(events, endOfTrack)});
  // Guards the sum: if the tempo events ever change their length, this fails instead of a file
  // beside the limit being tested.
  ASSERT_EQ(tune.size(), assetMaxBytes);
  std::string path = WriteFile(dir, "tune.mid", tune);
  EXPECT_EQ(CheckMidiFile(path.c_str()), "");
  // The same bytes are checked from memory as well, where the limit must hold without a file size
  // to ask for.
  EXPECT_EQ(CheckMidiBytes(tune.data(), tune.size()), "");
  tune.push_back(0);
  EXPECT_EQ(CheckMidiBytes(tune.data(), tune.size()),
            "too large: 67,108,865 bytes (at most 67,108,864)");
}

// ---- Accepted files, read back by Allegro --------------------------------

class GoodPicture : public ::testing::TestWithParam<PictureLayout> {};
TEST_P(GoodPicture, IsAcceptedAndLoadsAsMade) {
  std::string path = WriteFile(MakeScratchDir(), "picture.bmp", MakeBitmap(GetParam()));
  // An ASSERT, so that a file the check refuses is reported once and is not handed to the loader
  // as well.
  ASSERT_EQ(CheckBitmapFile(path.c_str()), "");
  ExpectPicture(path, GetParam());
}
// The widths cover rows with and without padding: 5 pixels of 24 bits need one byte, 5 of 16 bits
// need two, 2 of 16 bits none. 4096 is the largest side accepted, met once as a width and once as
// a height.
INSTANTIATE_TEST_SUITE_P(Bmp, GoodPicture,
                         ::testing::Values(PictureLayout{1, 1, 24}, PictureLayout{5, 3, 24},
                                           PictureLayout{6, 2, 24, 0, 10}, PictureLayout{3, 2, 8},
                                           PictureLayout{7, 3, 8, 16}, PictureLayout{1, 5, 8, 1},
                                           PictureLayout{5, 3, 8, 200, 6}, PictureLayout{5, 3, 16},
                                           PictureLayout{2, 2, 16}, PictureLayout{5, 3, 32},
                                           PictureLayout{4096, 1, 8}, PictureLayout{1, 4096, 24},
                                           PictureLayout{880, 616, 24}, PictureLayout{480, 360, 24},
                                           PictureLayout{47, 21, 32}));

class GoodSound : public ::testing::TestWithParam<SoundLayout> {};
TEST_P(GoodSound, IsAcceptedAndLoadsAsMade) {
  std::string path = WriteFile(MakeScratchDir(), "sound.wav", MakeWave(GetParam()));
  ASSERT_EQ(CheckSampleFile(path.c_str()), "");
  ExpectSound(path, GetParam());
}
// 4,000 and 192,000 are the ends of the accepted range of rates; the refused cases lie one below
// and one above them. Three frames of one byte give an odd data chunk, which is accepted as the
// last chunk.
INSTANTIATE_TEST_SUITE_P(Wav, GoodSound,
                         ::testing::Values(SoundLayout{1, 8, 8000, 1}, SoundLayout{1, 8, 11025, 3},
                                           SoundLayout{2, 8, 22050, 5}, SoundLayout{1, 16, 4000, 7},
                                           SoundLayout{2, 16, 192000, 9},
                                           SoundLayout{2, 16, 44100, 4, true},
                                           SoundLayout{1, 16, 22050, 6, false, 2},
                                           SoundLayout{1, 8, 22050, 5, true, 4}));

class GoodTune : public ::testing::TestWithParam<TuneLayout> {};
// The layouts include the first delays 127 and 128, the last that fits in one byte and the first
// that takes two (0x81 0x00), and the division 0x7FFF, the largest without the top bit that marks
// SMPTE time.
TEST_P(GoodTune, IsAcceptedAndLoadsAsMade) {
  std::string path = WriteFile(MakeScratchDir(), "tune.mid", MakeMidi(GetParam()));
  ASSERT_EQ(CheckMidiFile(path.c_str()), "");
  ExpectTune(path);
}
// A first delay of 128 ticks sends Allegro's patch scan astray only harmlessly.
INSTANTIATE_TEST_SUITE_P(Midi, GoodTune,
                         ::testing::Values(TuneLayout{0, 1}, TuneLayout{1, 1}, TuneLayout{1, 2},
                                           TuneLayout{1, 11}, TuneLayout{1, 32},
                                           TuneLayout{1, 2, 1}, TuneLayout{1, 2, 0x7FFF},
                                           TuneLayout{1, 2, 96, 127}, TuneLayout{1, 2, 96, 128},
                                           TuneLayout{0, 1, 96, 5000}));

TEST(TuneLength, RunsToTheLimit) {
  std::string dir = MakeScratchDir();
  // 65,536 beats at one tick a beat, in delays of the largest size.
  Bytes events;
  // Splits the beats into delays of one byte each, every one followed by an empty text event:
  // 65,536 = 516 * 127 + 4 makes 517 events. Meta events keep the tune silent but still move its
  // time on.
  for (unsigned left = tuneMaxBeats; left > 0;) {
    unsigned delay = left > 0x7F ? 0x7F : left;
    Bytes v = EncodeVarLen(delay);
    events.insert(events.end(), v.begin(), v.end());
    events.insert(events.end(), {0xFF, 0x01, 0x00});
    left -= delay;
  }
  std::string path = WriteFile(dir, "tune.mid", MakeMidiFile(0, 1, {Join(events, endOfTrack)}));
  EXPECT_EQ(CheckMidiFile(path.c_str()), "");
  // One more event a single tick long brings the tune to 65,537 beats, the first length refused.
  events.insert(events.begin(), {0x01, 0xFF, 0x01, 0x00});
  path = WriteFile(dir, "longer.mid", MakeMidiFile(0, 1, {Join(events, endOfTrack)}));
  EXPECT_EQ(CheckMidiFile(path.c_str()), "MIDI track 1 lasts over 65,536 beats");
}

// What the checks refuse beyond the plain BMP, Allegro itself cannot read.
TEST(PictureSupport, OnlyWhatAllegroReadsIsAccepted) {
  std::string dir = MakeScratchDir();
  Bytes topDown = MakeBitmap({4, 2, 24});
  // Only the sign of the height changes, which is how a BMP says that its rows run from top to
  // bottom.
  PutLe32(topDown, heightAt, unsigned(-2));
  Bytes v5 = MakeBitmap({4, 2, 24});
  PutLe32(v5, infoSizeAt, 124);
  // A version 5 header is 124 bytes, 84 more than the 40 written. The zeros go in after the old
  // header, at 14 + 40 = 54, and the pixel offset moves with them, so the picture is well formed
  // apart from its version.
  v5.insert(v5.begin() + 54, 84, 0);
  PutLe32(v5, pixelOffsetAt, 54 + 84);
  for (const auto& [name, bytes] : {std::pair{"topdown.bmp", topDown}, std::pair{"v5.bmp", v5}}) {
    std::string path = WriteFile(dir, name, bytes);
    EXPECT_NE(CheckBitmapFile(path.c_str()), "") << name;
    BITMAP* bmp = load_bitmap(path.c_str(), nullptr);
    EXPECT_EQ(bmp, nullptr) << name;
    // EXPECT_EQ does not end the test, so a picture that loads against expectation still has to be
    // freed.
    if (bmp) destroy_bitmap(bmp);
  }
}

// ---- Files written by common tools ---------------------------------------

// The contents of a WAV file's "data" chunk.
Bytes FindDataChunk(const Bytes& file) {
  // Starts after the 12 bytes of RIFF, size and WAVE, and goes on only while a whole 8-byte chunk
  // header is left.
  for (std::size_t pos = 12; pos + 8 <= file.size();) {
    // The size is little-endian. The top byte is widened before its shift because shifting an int
    // by 24 could run into the sign bit.
    std::size_t length = file[pos + 4] | (file[pos + 5] << 8) | (file[pos + 6] << 16) |
                         (std::size_t(file[pos + 7]) << 24);
    // A data chunk that claims more bytes than the file has is not returned; the result is then
    // empty, as it is when there is no such chunk.
    if (std::equal(file.begin() + pos, file.begin() + pos + 4, "data") &&
        pos + 8 + length <= file.size())
      return Bytes(file.begin() + pos + 8, file.begin() + pos + 8 + length);
    // Steps over the padding byte that follows a chunk of odd size.
    pos += 8 + length + length % 2;
  }
  return {};
}

// Returns an empty string on success, so callers can compare with "" and have the whole command
// shown on failure. The number is the raw status from std::system, where on Linux an exit code of
// 1 appears as 256.
std::string RunTool(const std::string& command) {
  int status = std::system(command.c_str());
  return status == 0 ? "" : command + " failed with status " + std::to_string(status);
}

TEST(ToolFiles, ImageMagickBmp3IsAccepted) {
  if (std::string(SUBWAVE_CONVERT).empty())
    GTEST_SKIP() << "ImageMagick's convert is not installed";
  std::string dir = MakeScratchDir();
  // 40 x 30 in at most 256 colours, so that the palette version is exact.
  PictureLayout source{40, 30, 8};
  std::string from = WriteFile(dir, "source.bmp", MakeBitmap(source));
  struct {
    const char* name;
    const char* options;
    int bits;
  } outputs[] = {{"im24.bmp", "-type truecolor BMP3:", 24},
                 {"im8.bmp", "-type palette -compress none BMP3:", 8}};
  for (const auto& out : outputs) {
    std::string path = dir + "/" + out.name;
    // The options end in BMP3:, the prefix that picks the format with the 40-byte header. The path
    // must follow it without a space.
    ASSERT_EQ(RunTool(std::string(SUBWAVE_CONVERT) + " " + from + " " + out.options + path), "");
    Bytes bytes = ReadBytes(path);
    // Makes sure that both headers are there before the bit count is read from byte 28. The low
    // byte of that field is enough for 8 and 24.
    ASSERT_GE(bytes.size(), 54u);
    EXPECT_EQ(bytes[bitsAt], out.bits) << out.name;
    EXPECT_EQ(CheckBitmapFile(path.c_str()), "") << out.name;
    // Both outputs are compared with the layout of the source, so the colours must have come
    // through the tool and then through Allegro.
    ExpectPicture(path, source);
  }
}

TEST(ToolFiles, ImageMagickDefaultsAreRefusedWithAWayOut) {
  if (std::string(SUBWAVE_CONVERT).empty())
    GTEST_SKIP() << "ImageMagick's convert is not installed";
  std::string dir = MakeScratchDir();
  // Only the options differ from the test before: without the BMP3 prefix the tool chooses a newer
  // header, and without -compress none it packs the palette picture.
  std::string from = WriteFile(dir, "source.bmp", MakeBitmap({40, 30, 8}));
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
    // The expected text includes the start of the advice on how to save the file, so that advice
    // is tested as well.
    EXPECT_NE(CheckBitmapFile(path.c_str()).find(out.reason), std::string::npos)
        << out.name << ": " << CheckBitmapFile(path.c_str());
  }
}

TEST(ToolFiles, SoxWavIsAccepted) {
  if (std::string(SUBWAVE_SOX).empty()) GTEST_SKIP() << "sox is not installed";
  std::string dir = MakeScratchDir();
  struct {
    int channels, bits, rate;
    // Seconds, as sox takes them. 0.000375 s at 8,000 a second is 3 frames, which in 8-bit mono
    // makes a data chunk of odd size.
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
    Bytes data = FindDataChunk(ReadBytes(path));
    // Ties the chunk to Allegro's frame count before the loop indexes both. For 100 stereo frames
    // of 16 bits that is 100 * 2 * 16 / 8 = 400 bytes.
    ASSERT_EQ(data.size(), sample->len * out.channels * out.bits / 8) << path;
    int wrong = 0;
    for (std::size_t i = 0; i < sample->len * out.channels; ++i) {
      // A WAV file stores 16-bit samples signed and little-endian, and Allegro keeps them
      // unsigned. Flipping the top bit turns one into the other: 0 becomes 0x8000 and -1 (0xFFFF)
      // becomes 0x7FFF. Samples of 8 bits are unsigned in both.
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
  // Looks for every file before checking the first, so a data directory filled only in part skips
  // the test instead of failing it.
  for (const char* name : {pictures[0], pictures[1], pictures[2], sounds[0], sounds[1], tune})
    if (!fs::exists(data / name))
      GTEST_SKIP() << "the game's files are not generated yet: no " << name;

  for (const char* name : pictures) {
    std::string path = (data / name).string();
    EXPECT_EQ(CheckBitmapFile(path.c_str()), "") << name;
    BITMAP* bmp = load_bitmap(path.c_str(), nullptr);
    // EXPECT lets the loop go on, so one run reports every file that does not load; hence the test
    // for null before freeing.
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

// The game loads the very bytes it checked, through the library's loaders
// from memory: what it loads is what the library makes of the file, and a
// file refused is never loaded.
TEST(GameFiles, LoadAsTheLibraryReadsThemFromTheFile) {
  const fs::path data = SUBWAVE_DATA_DIR;
  if (!fs::exists(data / "RPGMXP-Negative01.mid"))
    GTEST_SKIP() << "the game's files are not generated yet";
  for (const char* name : {"subscribers.bmp", "icecream.bmp", "space.bmp"}) {
    SCOPED_TRACE(name);
    std::string path = (data / name).string();
    BITMAP* loaded = nullptr;
    // The loader returns the same kind of reason as the check, empty on success, and hands the
    // picture over through the pointer. The test then owns it and frees it below.
    ASSERT_EQ(LoadBitmapFile(path.c_str(), &loaded), "");
    BITMAP* library = load_bitmap(path.c_str(), nullptr);
    ASSERT_NE(library, nullptr);
    ASSERT_EQ(loaded->w, library->w);
    ASSERT_EQ(loaded->h, library->h);
    // Compares row by row through the line pointers. A pixel takes 2 bytes at the colour depth of
    // 16 set at the start, so a row of 480 pixels is 960 bytes.
    for (int y = 0; y < loaded->h; ++y)
      ASSERT_EQ(std::memcmp(loaded->line[y], library->line[y], loaded->w * 2), 0) << "row " << y;
    destroy_bitmap(loaded);
    destroy_bitmap(library);
  }
  for (const char* name : {"RPGM2k-dark6.wav", "RPGM2k-explode2.wav"}) {
    SCOPED_TRACE(name);
    std::string path = (data / name).string();
    SAMPLE* loaded = nullptr;
    ASSERT_EQ(LoadSampleFile(path.c_str(), &loaded), "");
    SAMPLE* library = load_sample(path.c_str());
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(loaded->bits, library->bits);
    EXPECT_EQ(loaded->stereo, library->stereo);
    EXPECT_EQ(loaded->freq, library->freq);
    ASSERT_EQ(loaded->len, library->len);
    // len counts frames, so the size is frames times bytes per value times channels. The formats
    // were compared above, so it holds for both samples.
    std::size_t bytes = loaded->len * (loaded->bits / 8) * (loaded->stereo ? 2 : 1);
    EXPECT_EQ(std::memcmp(loaded->data, library->data, bytes), 0);
    destroy_sample(loaded);
    destroy_sample(library);
  }
  std::string path = (data / "RPGMXP-Negative01.mid").string();
  MIDI* loaded = nullptr;
  ASSERT_EQ(LoadMidiFile(path.c_str(), &loaded), "");
  MIDI* library = load_midi(path.c_str());
  ASSERT_NE(library, nullptr);
  EXPECT_EQ(loaded->divisions, library->divisions);
  for (int t = 0; t < MIDI_TRACKS; ++t) {
    // The lengths must agree before the contents are compared. Slots beyond the tune's tracks have
    // length 0 and no data, so memcmp is skipped for them.
    ASSERT_EQ(loaded->track[t].len, library->track[t].len) << "track " << t + 1;
    if (library->track[t].len > 0) {
      EXPECT_EQ(std::memcmp(loaded->track[t].data, library->track[t].data, library->track[t].len),
                0);
    }
  }
  destroy_midi(loaded);
  destroy_midi(library);
}

TEST(GameFiles, RefusedFilesAreNotLoaded) {
  std::string dir = MakeScratchDir();
  // The whole picture would be 54 + 8 * 24 = 246 bytes, so at 100 the headers are complete and the
  // pixels are not.
  std::string cut = WriteFile(dir, "cut.bmp", CutTo(MakeBitmap({8, 8, 24, 0, 0}), 100));
  // A pointer that is not null and must never be followed. It shows that the loader itself sets
  // the result to null when it refuses a file.
  BITMAP* bmp = reinterpret_cast<BITMAP*>(1);
  EXPECT_EQ(LoadBitmapFile(cut.c_str(), &bmp), CheckBitmapFile(cut.c_str()));
  EXPECT_EQ(bmp, nullptr);
  SAMPLE* sample = nullptr;
  EXPECT_EQ(LoadSampleFile((dir + "/absent.wav").c_str(), &sample), "missing");
  EXPECT_EQ(sample, nullptr);
  MIDI* midi = nullptr;
  EXPECT_EQ(LoadMidiFile(dir.c_str(), &midi), "not a file");
  EXPECT_EQ(midi, nullptr);

  // Out of file descriptors: the system's trouble, said as such.
  std::string good = WriteFile(dir, "good.bmp", MakeBitmap({8, 8, 24, 0, 0}));
  // open returns the lowest free descriptor, so this finds the number that the next open in the
  // process would get.
  int next = open("/dev/null", O_RDONLY);
  ASSERT_GE(next, 0);
  close(next);
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  rlimit tight = saved;
  // Descriptors must be below the soft limit, so the next open fails while those already open go
  // on working. The hard limit stays as it was, which lets the old soft limit be restored without
  // privileges.
  tight.rlim_cur = rlim_t(next);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
  // The result is kept and the limit put back before anything is compared, because reporting a
  // failure may itself need a file descriptor.
  std::string reason = LoadBitmapFile(good.c_str(), &bmp);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
  EXPECT_EQ(reason, "the system would not open it: Too many open files");
  EXPECT_EQ(bmp, nullptr);
}

}  // namespace
