// The content generator's files: the same bytes on every run, readable by
// Allegro at the game's 16-bit colour depth, and shaped as the game needs them.
#include <allegro.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "MidiFile.h"
#include "Music.h"
#include "Roster.h"
#include "TempDir.h"
#include "WavFile.h"

namespace {

const char* const files[] = {"subscribers.bmp",       "icecream.bmp",     "space.bmp",
                             "RPGMXP-Negative01.mid", "RPGM2k-dark6.wav", "RPGM2k-explode2.wav"};

std::string FindData(const char* name) { return std::string(SUBWAVE_DATA_DIR) + "/" + name; }

// Runs a program with its arguments and returns its exit status.
int RunProgram(std::vector<std::string> args) {
  pid_t pid = fork();
  if (pid == 0) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int Generate(const std::string& dir) { return RunProgram({SUBWAVE_CONTENT_TOOL, dir}); }

class Allegro : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_EQ(install_allegro(SYSTEM_NONE, &errno, atexit), 0);
    set_color_depth(16);
  }
  // The game's own loader at the game's colour depth.
  static BITMAP* Load(const char* name) {
    set_color_depth(16);
    return load_bitmap(FindData(name).c_str(), nullptr);
  }
  static bool IsMasked(BITMAP* bmp, int x, int y) { return getpixel(bmp, x, y) == bitmap_mask_color(bmp); }
};

TEST(Generator, WritesTheSameBytesOnEveryRun) {
  TempDir first, second;
  ASSERT_EQ(Generate(first.path), 0);
  ASSERT_EQ(Generate(second.path), 0);
  for (const char* f : files) {
    std::vector<uint8_t> a = ReadBytes(first.path + "/" + f);
    EXPECT_FALSE(a.empty()) << f;
    EXPECT_TRUE(a == ReadBytes(second.path + "/" + f)) << f << " differs between two runs";
    EXPECT_TRUE(a == ReadBytes(FindData(f))) << f << " in the data directory is not what the generator writes now";
  }
}

TEST(Generator, FailsOnADirectoryItCannotWrite) {
  TempDir dir;
  EXPECT_NE(Generate(dir.path + "/no/such/place"), 0);
}

// The bitmaps are plain 24-bit BMPs that any viewer and Allegro can read.
TEST(Generator, BitmapsAreUncompressed24Bit) {
  struct {
    const char* name;
    int width, height;
  } cases[] = {{"subscribers.bmp", sheetColumns * avatarCell, sheetRows * avatarCell},
               {"icecream.bmp", 47, 21},
               {"space.bmp", 480, 360}};
  for (auto& c : cases) {
    std::vector<uint8_t> b = ReadBytes(FindData(c.name));
    ASSERT_GE(b.size(), 54u) << c.name;
    auto le32 = [&](int at) { return static_cast<int32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | b[at + 3] << 24); };
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'M');
    EXPECT_EQ(le32(18), c.width) << c.name;
    EXPECT_EQ(std::abs(le32(22)), c.height) << c.name;
    EXPECT_EQ(b[28] | b[29] << 8, 24) << c.name << " bits per pixel";
    EXPECT_EQ(le32(30), 0) << c.name << " compression";
    int row = (c.width * 3 + 3) / 4 * 4;
    EXPECT_EQ(b.size(), static_cast<size_t>(le32(10) + row * c.height)) << c.name;
  }
}

// Each cell's pixels, for comparing avatars with each other.
std::vector<int> ReadCell(BITMAP* sheet, int column, int row) {
  std::vector<int> pixels;
  for (int y = 0; y < avatarCell; y++)
    for (int x = 0; x < avatarCell; x++) pixels.push_back(getpixel(sheet, column * avatarCell + x, row * avatarCell + y));
  return pixels;
}

TEST_F(Allegro, AvatarSheetFillsExactlyTheCellsTheRosterUses) {
  BITMAP* sheet = Load("subscribers.bmp");
  ASSERT_NE(sheet, nullptr);
  ASSERT_EQ(sheet->w, sheetColumns * avatarCell);
  ASSERT_EQ(sheet->h, sheetRows * avatarCell);
  int uses[sheetRows][sheetColumns] = {};
  for (const RosterRow& r : roster) uses[r.sheetRow][r.column]++;
  int mask = bitmap_mask_color(sheet);

  std::vector<std::vector<int>> own;
  std::vector<std::string> names;
  for (int row = 0; row < sheetRows; row++)
    for (int column = 0; column < sheetColumns; column++) {
      std::vector<int> cell = ReadCell(sheet, column, row);
      int solid = static_cast<int>(std::count_if(cell.begin(), cell.end(), [&](int p) { return p != mask; }));
      bool edgeClear = true;
      for (int i = 0; i < avatarCell; i++)
        edgeClear = edgeClear && cell[i] == mask && cell[(avatarCell - 1) * avatarCell + i] == mask &&
                    cell[i * avatarCell] == mask && cell[i * avatarCell + avatarCell - 1] == mask;
      std::string where = "cell " + std::to_string(column) + "," + std::to_string(row);
      bool isDefault = column == defaultColumn && row == defaultSheetRow;
      if (isDefault || uses[row][column] > 0) {
        // A character of its own, with mask around it so it has a silhouette.
        EXPECT_GT(solid, avatarCell * avatarCell / 5) << where;
        EXPECT_LT(solid, avatarCell * avatarCell * 9 / 10) << where;
        EXPECT_TRUE(edgeClear) << where << " touches the edge of its cell";
      } else {
        EXPECT_EQ(solid, 0) << where << " is used by no enemy and must be empty";
      }
      if (!isDefault && uses[row][column] == 1) {
        own.push_back(cell);
        names.push_back(where);
      }
    }
  EXPECT_EQ(own.size(), 64u);
  // Told apart at a glance: any two avatars differ in a large share of pixels.
  for (size_t a = 0; a < own.size(); a++)
    for (size_t b = a + 1; b < own.size(); b++) {
      int differ = 0;
      for (size_t i = 0; i < own[a].size(); i++) differ += own[a][i] != own[b][i];
      EXPECT_GT(differ, avatarCell * avatarCell / 8) << names[a] << " and " << names[b] << " look alike";
    }
  destroy_bitmap(sheet);
}

TEST_F(Allegro, ShipIsAConeWithItsScoopsToTheFront) {
  BITMAP* ship = Load("icecream.bmp");
  ASSERT_NE(ship, nullptr);
  ASSERT_GE(ship->w, 47);
  ASSERT_GE(ship->h, 21);
  int columnHeight[47] = {};
  int solid = 0;
  for (int y = 0; y < ship->h; y++)
    for (int x = 0; x < ship->w; x++) {
      bool inShip = x < 47 && y < 21;
      if (IsMasked(ship, x, y)) continue;
      EXPECT_TRUE(inShip) << "pixel " << x << "," << y << " outside the ship's 47 x 21";
      if (inShip) columnHeight[x]++, solid++;
    }
  EXPECT_GT(solid, 47 * 21 / 3);
  // The cone narrows to its tip at the back; the round scoops fill the front.
  int back = 0, front = 0;
  for (int x = 0; x < 15; x++) back += columnHeight[x];
  for (int x = 47 - 15; x < 47; x++) front += columnHeight[x];
  EXPECT_GT(front, back * 3 / 2);
  // Mask on every side, so the ship has an outline against any background.
  for (int x = 0; x < 47; x++) EXPECT_TRUE(IsMasked(ship, x, 0) && IsMasked(ship, x, 20)) << "column " << x;
  destroy_bitmap(ship);
}

TEST_F(Allegro, StarfieldTilesSeamlesslyAndHasNoHoles) {
  BITMAP* space = Load("space.bmp");
  ASSERT_NE(space, nullptr);
  ASSERT_EQ(space->w, 480);
  ASSERT_EQ(space->h, 360);
  int holes = 0;
  long brightness = 0;
  for (int y = 0; y < space->h; y++)
    for (int x = 0; x < space->w; x++) {
      int p = getpixel(space, x, y);
      holes += IsMasked(space, x, y);
      brightness += getr16(p) + getg16(p) + getb16(p);
    }
  EXPECT_EQ(holes, 0) << "pixels the game would draw as transparent";
  // Dark enough for the avatars and the ship to stand out.
  EXPECT_LT(brightness / (space->w * space->h * 3), 60);

  destroy_bitmap(space);

  // Seen 3 x 3, the wrap from the last column to the first is a step like any
  // other inside the picture; so is the wrap from the last row to the first.
  // A step is the mean colour change along the line without its largest tenth,
  // so that a star near an edge counts no more than a star anywhere else; it
  // is measured on the file's full 24 bits, where the nebula's slopes show.
  set_color_depth(24);
  space = load_bitmap(FindData("space.bmp").c_str(), nullptr);
  ASSERT_NE(space, nullptr);
  auto step = [&](int a, int b, bool columns) {
    std::vector<int> change;
    for (int i = 0; i < (columns ? space->h : space->w); i++) {
      int p = columns ? getpixel(space, a, i) : getpixel(space, i, a);
      int q = columns ? getpixel(space, b, i) : getpixel(space, i, b);
      change.push_back(std::abs(getr24(p) - getr24(q)) + std::abs(getg24(p) - getg24(q)) +
                       std::abs(getb24(p) - getb24(q)));
    }
    std::sort(change.begin(), change.end());
    change.resize(change.size() * 9 / 10);
    double sum = 0;
    for (int c : change) sum += c;
    return sum / change.size();
  };
  for (bool columns : {true, false}) {
    int size = columns ? space->w : space->h;
    double steepest = 0;
    for (int i = 0; i + 1 < size; i++) steepest = std::max(steepest, step(i, i + 1, columns));
    EXPECT_LE(step(size - 1, 0, columns), steepest) << (columns ? "left and right edges" : "top and bottom edges");
  }
  destroy_bitmap(space);
}

// Lists of the programs and drum notes that the freepats set has patches for.
struct Freepats {
  std::set<int> programs, drums;
  bool found = false;
};

Freepats ReadFreepats() {
  Freepats f;
  std::ifstream in(SUBWAVE_FREEPATS_CFG);
  std::string line, section;
  while (std::getline(in, line)) {
    f.found = true;
    std::istringstream words(line);
    std::string first;
    if (!(words >> first)) continue;
    if (first == "drumset" || first == "bank") {
      int number = -1;
      words >> number;
      section = number == 0 ? first : "";
    } else if (!first.empty() && std::isdigit(static_cast<unsigned char>(first[0]))) {
      if (section == "bank") f.programs.insert(std::atoi(first.c_str()));
      if (section == "drumset") f.drums.insert(std::atoi(first.c_str()));
    }
  }
  return f;
}

TEST_F(Allegro, TuneIsWellFormedLongAndLoopsOnABarLine) {
  MidiFile tune = ReadMidi(ReadBytes(FindData("RPGMXP-Negative01.mid")));
  ASSERT_EQ(tune.problem, "");
  int bar = tune.division * tune.beatsPerBar;
  int end = tune.FindEndTick();
  EXPECT_GE(tune.MeasureSecondsTo(end), 60.0);
  EXPECT_EQ(end % bar, 0) << "the loop would restart in the middle of a bar";
  for (int e : tune.trackEnds) EXPECT_EQ(e, end) << "every track ends where the tune loops";

  // Something plays in every bar: no gap of silence in the loop.
  std::vector<int> sounding(end / bar), drums(end / bar);
  for (const MidiNote& n : tune.notes) {
    EXPECT_LE(n.off, end);
    for (int b = n.on / bar; b <= (n.off - 1) / bar && b < end / bar; b++) (n.channel == 9 ? drums : sounding)[b]++;
  }
  for (int b = 0; b < end / bar; b++) EXPECT_GT(sounding[b], 0) << "no melodic note in bar " << b + 1;
  EXPECT_GT(std::count_if(drums.begin(), drums.end(), [](int d) { return d > 0; }), end / bar / 2);

  std::set<int> channels;
  for (const MidiNote& n : tune.notes) channels.insert(n.channel);
  EXPECT_GE(channels.size(), 4u) << "bass, chords, melody and drums";

  MIDI* midi = load_midi(FindData("RPGMXP-Negative01.mid").c_str());
  EXPECT_NE(midi, nullptr) << "Allegro cannot read the tune";
  if (midi) destroy_midi(midi);
}

TEST(Tune, UsesOnlyInstrumentsThatFreepatsHas) {
  Freepats freepats = ReadFreepats();
  if (!freepats.found) GTEST_SKIP() << SUBWAVE_FREEPATS_CFG << " is not installed";
  MidiFile tune = ReadMidi(ReadBytes(FindData("RPGMXP-Negative01.mid")));
  ASSERT_EQ(tune.problem, "");
  std::set<int> programmed;
  for (auto& [channel, program] : tune.programs) {
    programmed.insert(channel);
    if (channel != 9) {
      EXPECT_TRUE(freepats.programs.count(program)) << "program " << program << " has no patch";
    }
  }
  for (const MidiNote& n : tune.notes) {
    if (n.channel == 9) {
      EXPECT_TRUE(freepats.drums.count(n.pitch)) << "drum " << n.pitch << " has no patch";
    } else {
      EXPECT_TRUE(programmed.count(n.channel)) << "channel " << n.channel + 1 << " plays the default piano";
    }
  }
}

TEST_F(Allegro, SoundsAreShortCleanAndLoud) {
  struct {
    const char* name;
    double minSeconds, maxSeconds;
  } cases[] = {{"RPGM2k-dark6.wav", 0.05, 0.3}, {"RPGM2k-explode2.wav", 0.5, 1.0}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    WavFile wav = ReadWav(FindData(c.name));
    ASSERT_EQ(wav.problem, "");
    EXPECT_TRUE(wav.canonicalHeader) << "a 44-byte header: RIFF, a 16-byte fmt chunk, one data chunk";
    EXPECT_EQ(wav.channels, 1);
    EXPECT_TRUE(wav.rate == 22050 || wav.rate == 44100) << wav.rate;
    EXPECT_GE(wav.MeasureSeconds(), c.minSeconds);
    EXPECT_LE(wav.MeasureSeconds(), c.maxSeconds);
    ASSERT_GT(wav.CountFrames(), 100);

    int peak = 0;
    for (int16_t s : wav.samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
    EXPECT_LE(peak, 32767 * 95 / 100) << "too close to clipping";
    EXPECT_GE(peak, 32767 * 70 / 100) << "not normalised";
    // Starts and ends at rest: no click as the sound starts or stops.
    int n = wav.CountFrames();
    for (int i : {0, 1, n - 2, n - 1}) EXPECT_LE(std::abs(wav.samples[i]), 328) << "sample " << i;

    // Both sounds fall: the zap sweeps down, the blast closes into a rumble.
    auto crossings = [&](int from, int to) {
      int count = 0;
      for (int i = from + 1; i < to; i++) count += (wav.samples[i - 1] < 0) != (wav.samples[i] < 0);
      return count;
    };
    EXPECT_GT(crossings(0, n / 4), crossings(n * 3 / 4, n));
    EXPECT_GT(wav.MeasureRms(0, n / 4), wav.MeasureRms(n * 3 / 4, n)) << "no decay";

    SAMPLE* sample = load_sample(FindData(c.name).c_str());
    ASSERT_NE(sample, nullptr);
    EXPECT_EQ(static_cast<int>(sample->len), n);
    EXPECT_EQ(sample->freq, wav.rate);
    EXPECT_EQ(sample->bits, 16);
    destroy_sample(sample);
  }
}

// The index of the freepats patches that the game makes for Allegro's DIGMID
// synth: programs counted from one, the drums in a multipatch block, and an
// existing patch file for every instrument and drum the tune plays.
TEST(PatchIndex, FindsEveryInstrumentOfTheTune) {
  if (!ReadFreepats().found) GTEST_SKIP() << SUBWAVE_FREEPATS_CFG << " is not installed";
  std::map<int, std::string> tones, drums;
  std::istringstream index(MakePatchIndex(SUBWAVE_FREEPATS_CFG));
  std::string line;
  bool inDrums = false;
  while (std::getline(index, line)) {
    std::istringstream words(line);
    std::string first, second;
    words >> first >> second;
    if (second == "begin_multipatch") {
      EXPECT_EQ(first, "129");
      inDrums = true;
    } else if (first == "end_multipatch") {
      inDrums = false;
    } else if (!first.empty() && std::isdigit(static_cast<unsigned char>(first[0]))) {
      (inDrums ? drums : tones)[std::atoi(first.c_str())] = second;
    }
  }
  // Each patch file is named after its General MIDI number, counted from 0.
  auto named = [](const std::string& path, int number) {
    char prefix[8];
    std::snprintf(prefix, sizeof prefix, "%03d_", number);
    return std::filesystem::path(path).filename().string().rfind(prefix, 0) == 0 && std::filesystem::exists(path);
  };
  MidiFile tune = ReadMidi(ReadBytes(FindData("RPGMXP-Negative01.mid")));
  ASSERT_EQ(tune.problem, "");
  for (auto& [channel, program] : tune.programs) {
    if (channel == 9) continue;
    EXPECT_TRUE(named(tones[program + 1], program)) << "program " << program << ": " << tones[program + 1];
  }
  for (const MidiNote& n : tune.notes) {
    if (n.channel != 9) continue;
    EXPECT_TRUE(named(drums[n.pitch], n.pitch)) << "drum " << n.pitch << ": " << drums[n.pitch];
  }
}

}  // namespace
