// Reads the real game's screenshots and recordings for the end-to-end scripts:
// ship, enemies, text, score, rings, background, shot, and sound levels.
#include <allegro.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Hobo.h"
#include "Roster.h"

namespace {

[[noreturn]] void Die(const std::string& what) {
  std::fprintf(stderr, "probe: %s\n", what.c_str());
  std::exit(2);
}

// A screenshot as ImageMagick's import writes it: binary PPM, 8 bits a channel.
struct Shot {
  int w = 0, h = 0;
  std::vector<uint8_t> rgb;
  const uint8_t* At(int x, int y) const { return &rgb[(static_cast<size_t>(y) * w + x) * 3]; }
};

Shot LoadShot(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) Die(std::string("cannot read ") + path);
  std::string magic;
  in >> magic;
  auto number = [&in]() {
    in >> std::ws;
    while (in.peek() == '#') {
      std::string comment;
      std::getline(in, comment);
      in >> std::ws;
    }
    int v = -1;
    in >> v;
    return v;
  };
  Shot shot;
  shot.w = number();
  shot.h = number();
  int maxval = number();
  in.get();
  if (magic != "P6" || shot.w <= 0 || shot.h <= 0 || maxval != 255)
    Die(std::string(path) + " is not an 8-bit binary PPM");
  shot.rgb.resize(static_cast<size_t>(shot.w) * shot.h * 3);
  in.read(reinterpret_cast<char*>(shot.rgb.data()), static_cast<std::streamsize>(shot.rgb.size()));
  if (!in) Die(std::string(path) + " is cut short");
  return shot;
}

// Pictures are compared in the game's 16-bit colour: the references are drawn
// by Allegro into 16-bit memory bitmaps, and a screen pixel is reduced to 5-6-5
// bits, within one step of each channel: how the X server widens 5 and 6 bits
// to 8 is its own business.
bool Same(const uint8_t* p, int colour16) {
  return std::abs((p[0] >> 3) - (getr16(colour16) >> 3)) <= 1 &&
         std::abs((p[1] >> 2) - (getg16(colour16) >> 2)) <= 1 &&
         std::abs((p[2] >> 3) - (getb16(colour16) >> 3)) <= 1;
}

BITMAP* LoadPicture(const char* path) {
  BITMAP* bmp = load_bitmap(path, nullptr);
  if (!bmp) Die(std::string("cannot load ") + path);
  return bmp;
}

// The opaque pixels of a sprite as masked_blit draws it.
struct Pixel {
  int dx, dy, colour;
};
struct Sprite {
  int w, h;
  std::vector<Pixel> pixels;
};

Sprite Cut(BITMAP* sheet, int sx, int sy, int w, int h) {
  Sprite s{w, h, {}};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      int c = getpixel(sheet, sx + x, sy + y);
      if (c != bitmap_mask_color(sheet)) s.pixels.push_back({x, y, c});
    }
  // Spread the pixels that are compared first over the whole sprite, so that a
  // wrong place fails after a few of them.
  std::vector<Pixel> spread;
  for (size_t stride = 97, start = 0; start < stride; ++start)
    for (size_t i = start; i < s.pixels.size(); i += stride) spread.push_back(s.pixels[i]);
  s.pixels.swap(spread);
  return s;
}

// The pixels of the sprite at (x, y) that the screen does not show, counting
// only those inside the screen, and stopping past the limit.
int Mismatches(const Shot& shot, const Sprite& s, int x, int y, int limit) {
  int bad = 0;
  for (const Pixel& p : s.pixels) {
    int px = x + p.dx, py = y + p.dy;
    if (px < 0 || py < 0 || px >= shot.w || py >= shot.h) continue;
    if (!Same(shot.At(px, py), p.colour) && ++bad > limit) break;
  }
  return bad;
}

struct Found {
  int x, y, bad;
};

// Every place where the sprite shows with at most 5% of its pixels off; at
// least half of it inside the screen, as an enemy coming in or leaving is.
std::vector<Found> Search(const Shot& shot, const Sprite& s) {
  std::vector<Found> found;
  int limit = static_cast<int>(s.pixels.size() / 20);
  // The first pixels, spread over the sprite, rule out most places quickly.
  Sprite few{
      s.w, s.h, {s.pixels.begin(), s.pixels.begin() + std::min<size_t>(64, s.pixels.size())}};
  int fewLimit = static_cast<int>(few.pixels.size() / 4);
  for (int y = -s.h / 2; y + s.h / 2 <= shot.h; ++y)
    for (int x = -s.w / 2; x + s.w / 2 <= shot.w; ++x) {
      if (Mismatches(shot, few, x, y, fewLimit) > fewLimit) continue;
      int bad = Mismatches(shot, s, x, y, limit);
      if (bad > limit) continue;
      size_t inside = 0;
      for (const Pixel& p : s.pixels) {
        int px = x + p.dx, py = y + p.dy;
        inside += px >= 0 && py >= 0 && px < shot.w && py < shot.h;
      }
      if (2 * inside >= s.pixels.size()) found.push_back({x, y, bad});
    }
  return found;
}

// A line of text as textout_ex draws it with the library's font: the pixels
// it sets, relative to its left end.
std::vector<std::pair<int, int>> Glyphs(const std::string& text, int* width) {
  *width = text_length(font, text.c_str());
  std::vector<std::pair<int, int>> set;
  BITMAP* bmp = create_bitmap(*width + 1, text_height(font));
  clear_to_color(bmp, 0);
  textout_ex(bmp, font, text.c_str(), 0, 0, makecol(255, 255, 255), -1);
  for (int y = 0; y < bmp->h; ++y)
    for (int x = 0; x < bmp->w; ++x)
      if (getpixel(bmp, x, y) != 0) set.push_back({x, y});
  destroy_bitmap(bmp);
  return set;
}

// How far the screen is from showing TEXT in COLOUR at (x, y), left-aligned or
// centred as textprintf_centre_ex places it: the text's pixels not in that
// colour, plus the pixels of that colour inside [x0, x1) on its rows that are
// not the text's.
int TextErrors(const Shot& shot, const std::string& text, int x, int y, bool centre, int colour,
               int x0, int x1, bool clipped = false) {
  int width = 0;
  auto set = Glyphs(text, &width);
  if (centre) x -= width / 2;
  std::vector<bool> mine(static_cast<size_t>(shot.w) * shot.h, false);
  int errors = 0;
  for (auto [dx, dy] : set) {
    int px = x + dx, py = y + dy;
    if (px < 0 || py < 0 || px >= shot.w || py >= shot.h) {
      errors += !clipped;
      continue;
    }
    mine[static_cast<size_t>(py) * shot.w + px] = true;
    if (!Same(shot.At(px, py), colour)) ++errors;
  }
  for (int py = std::max(y, 0); py < std::min(y + text_height(font), shot.h); ++py)
    for (int px = std::max(x0, 0); px < std::min(x1, shot.w); ++px)
      if (!mine[static_cast<size_t>(py) * shot.w + px] && Same(shot.At(px, py), colour)) ++errors;
  return errors;
}

int Colour(const char* name) {
  if (!std::strcmp(name, "yellow")) return makecol(255, 255, 0);
  if (!std::strcmp(name, "white")) return makecol(255, 255, 255);
  Die(std::string("unknown colour ") + name);
}

// ship SHOT ICECREAM: where the ship is, "X Y BAD OF", or "none".
int ShipCommand(char** argv) {
  Shot shot = LoadShot(argv[0]);
  BITMAP* ship = LoadPicture(argv[1]);
  Sprite s = Cut(ship, 0, 0, 47, 21);
  std::vector<Found> found = Search(shot, s);
  if (found.empty()) {
    std::puts("none");
    return 1;
  }
  Found best = found[0];
  for (const Found& f : found)
    if (f.bad < best.bad) best = f;
  std::printf("%d %d %d %zu\n", best.x, best.y, best.bad, s.pixels.size());
  return 0;
}

// enemy SHOT SHEET INDEX: where that enemy is, "X Y BAD OF HANDLE_ERRORS", or
// "none". Several enemies share an avatar: the handle above it tells them apart.
int EnemyCommand(char** argv) {
  Shot shot = LoadShot(argv[0]);
  BITMAP* sheet = LoadPicture(argv[1]);
  int index = std::atoi(argv[2]);
  if (index < 0 || index >= subscriberAmt) Die("no such enemy");
  Hobo enemy;
  enemy.Setup(index);
  Sprite s = Cut(sheet, enemy.SheetX(), enemy.SheetY(), enemy.W(), enemy.H());
  int bestScore = -1;
  Found best{};
  int bestHandle = 0;
  for (const Found& f : Search(shot, s)) {
    int handle = TextErrors(shot, enemy.Name(), f.x + enemy.W() / 2, f.y - 16, true,
                            makecol(255, 255, 255), 0, 0, true);
    if (bestScore < 0 || f.bad + handle < bestScore)
      bestScore = f.bad + handle, best = f, bestHandle = handle;
  }
  if (bestScore < 0) {
    std::puts("none");
    return 1;
  }
  std::printf("%d %d %d %zu %d\n", best.x, best.y, best.bad, s.pixels.size(), bestHandle);
  return 0;
}

// text SHOT X Y left|centre COLOUR TEXT: the errors of that text there.
int TextCommand(char** argv) {
  Shot shot = LoadShot(argv[0]);
  int x = std::atoi(argv[1]), y = std::atoi(argv[2]);
  bool centre = !std::strcmp(argv[3], "centre");
  int width = 0;
  Glyphs(argv[5], &width);
  int x0 = centre ? x - width / 2 - 8 : x - 8;
  std::printf("%d\n",
              TextErrors(shot, argv[5], x, y, centre, Colour(argv[4]), x0, x0 + width + 16));
  return 0;
}

// score SHOT X Y left|centre: the number N of the "Score: N" drawn there in
// yellow, and the errors of the best reading: "N ERRORS".
int ScoreCommand(char** argv) {
  Shot shot = LoadShot(argv[0]);
  int x = std::atoi(argv[1]), y = std::atoi(argv[2]);
  bool centre = !std::strcmp(argv[3], "centre");
  // Wide enough for the longest score, so that "Score: 1" is told from "Score: 10".
  int x0 = centre ? x - 64 : x, x1 = centre ? x + 64 : x + 128;
  int best = 0, bestErrors = -1;
  for (int n = -subscriberAmt; n <= subscriberAmt; ++n) {
    int e =
        TextErrors(shot, "Score: " + std::to_string(n), x, y, centre, makecol(255, 255, 0), x0, x1);
    if (bestErrors < 0 || e < bestErrors) best = n, bestErrors = e;
  }
  std::printf("%d %d\n", best, bestErrors);
  return 0;
}

// background SHOT SPACE CX CY X0 Y0 X1 Y1: the corner, within 4 pixels of
// (CX, CY), where the tile of the background that covers the rectangle best
// has its top-left corner, and the share of the rectangle's pixels that
// differ there: "X Y SHARE".
int BackgroundCommand(char** argv) {
  Shot shot = LoadShot(argv[0]);
  BITMAP* space = LoadPicture(argv[1]);
  int cx = std::atoi(argv[2]), cy = std::atoi(argv[3]);
  int rx0 = std::atoi(argv[4]), ry0 = std::atoi(argv[5]);
  int rx1 = std::atoi(argv[6]), ry1 = std::atoi(argv[7]);
  int bestX = 0, bestY = 0, bestBad = -1;
  for (int oy = cy - 4; oy <= cy + 4; ++oy)
    for (int ox = cx - 4; ox <= cx + 4; ++ox) {
      int bad = 0;
      for (int y = ry0; y < ry1; ++y)
        for (int x = rx0; x < rx1; ++x) {
          int u = ((x - ox) % space->w + space->w) % space->w;
          int v = ((y - oy) % space->h + space->h) % space->h;
          bad += !Same(shot.At(x, y), getpixel(space, u, v));
        }
      if (bestBad < 0 || bad < bestBad) bestX = ox, bestY = oy, bestBad = bad;
    }
  std::printf("%d %d %.4f\n", bestX, bestY,
              static_cast<double>(bestBad) / ((rx1 - rx0) * (ry1 - ry0)));
  return 0;
}

// rings SHOT X Y: the explosion's orange pixels within 64 pixels of (X, Y),
// fitted by three circles of radii R, R/2 and R/4 around a centre within 4
// pixels of (X, Y): "COUNT R CX CY OFF", OFF being the pixels on none of them.
int RingsCommand(char** argv) {
  Shot shot = LoadShot(argv[0]);
  int x = std::atoi(argv[1]), y = std::atoi(argv[2]);
  int orange = makecol(255, 100, 0);
  auto isOrange = [&](int px, int py) {
    return px >= 0 && py >= 0 && px < shot.w && py < shot.h && Same(shot.At(px, py), orange);
  };
  // A ring is a line one pixel wide; an orange patch of an enemy's picture
  // flying past is not: pixels within 2 of one with 5 or more orange
  // neighbours are left out.
  auto thick = [&](int px, int py) {
    int n = 0;
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) n += (dx || dy) && isOrange(px + dx, py + dy);
    return isOrange(px, py) && n >= 5;
  };
  auto nearThick = [&](int px, int py) {
    for (int dy = -2; dy <= 2; ++dy)
      for (int dx = -2; dx <= 2; ++dx)
        if (thick(px + dx, py + dy)) return true;
    return false;
  };
  std::vector<std::pair<int, int>> pixels;
  for (int py = std::max(0, y - 64); py < std::min(shot.h, y + 65); ++py)
    for (int px = std::max(0, x - 64); px < std::min(shot.w, x + 65); ++px)
      if (isOrange(px, py) && !nearThick(px, py)) pixels.push_back({px, py});
  if (pixels.empty()) {
    std::puts("0 0 0 0 0");
    return 0;
  }
  // The fewest pixels off the rings, then the least distance from them.
  int best = -1, bestR = 0, bestX = 0, bestY = 0;
  double bestSpread = 0;
  for (int cy = y - 4; cy <= y + 4; ++cy)
    for (int cx = x - 4; cx <= x + 4; ++cx) {
      double far = 0;
      for (auto [px, py] : pixels) far = std::max(far, std::hypot(px - cx, py - cy));
      for (int r = static_cast<int>(far) - 1; r <= static_cast<int>(far) + 1; ++r) {
        int off = 0;
        double spread = 0;
        for (auto [px, py] : pixels) {
          double d = std::hypot(px - cx, py - cy), nearest = 1e9;
          for (int ring : {r, r / 2, r / 4}) nearest = std::min(nearest, std::fabs(d - ring));
          off += nearest > 1.0;
          spread += nearest;
        }
        if (best < 0 || off < best || (off == best && spread < bestSpread))
          best = off, bestSpread = spread, bestR = r, bestX = cx, bestY = cy;
      }
    }
  std::printf("%zu %d %d %d %d\n", pixels.size(), bestR, bestX, bestY, best);
  return 0;
}

// bullet SHOT: the shot in flight, its pink head with the two darker trail
// pieces 10 and 25 pixels behind it, each 4 x 4: "X Y" of the head, or "none".
int BulletCommand(char** argv) {
  Shot shot = LoadShot(argv[0]);
  const int head = makecol(246, 154, 154), near = makecol(124, 64, 64), far = makecol(64, 42, 42);
  auto block = [&shot](int x, int y, int colour) {
    // A piece cut off by the screen's left edge does not count against the shot.
    for (int dy = 0; dy < 4; ++dy)
      for (int dx = 0; dx < 4; ++dx)
        if (x + dx >= 0 && !Same(shot.At(x + dx, y + dy), colour)) return false;
    return true;
  };
  for (int y = 0; y + 4 <= shot.h; ++y)
    for (int x = 0; x + 4 <= shot.w; ++x)
      if (block(x, y, head) && block(x - 10, y, near) && block(x - 25, y, far)) {
        std::printf("%d %d\n", x, y);
        return 0;
      }
  std::puts("none");
  return 1;
}

// count SHOT R G B X0 Y0 X1 Y1: the pixels of that colour in the rectangle.
int CountCommand(char** argv) {
  Shot shot = LoadShot(argv[0]);
  int colour = makecol(std::atoi(argv[1]), std::atoi(argv[2]), std::atoi(argv[3]));
  int n = 0;
  for (int y = std::atoi(argv[5]); y < std::atoi(argv[7]); ++y)
    for (int x = std::atoi(argv[4]); x < std::atoi(argv[6]); ++x) n += Same(shot.At(x, y), colour);
  std::printf("%d\n", n);
  return 0;
}

uint32_t Le(const std::vector<uint8_t>& b, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | b[at + i];
  return v;
}

// A 16-bit PCM WAV file as parec writes it, perhaps still being written.
struct Wav {
  int channels = 0, rate = 0;
  std::vector<int16_t> samples;  // interleaved
  size_t Frames() const { return samples.size() / channels; }
};

Wav LoadWav(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) Die(std::string("cannot read ") + path);
  std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) || std::memcmp(&b[8], "WAVE", 4))
    Die(std::string(path) + " is not a WAV file");
  Wav wav;
  int bits = 0;
  size_t at = 12, data = 0;
  while (at + 8 <= b.size()) {
    uint32_t size = Le(b, at + 4, 4);
    if (!std::memcmp(&b[at], "fmt ", 4) && at + 24 <= b.size()) {
      wav.channels = static_cast<int>(Le(b, at + 10, 2));
      wav.rate = static_cast<int>(Le(b, at + 12, 4));
      bits = static_cast<int>(Le(b, at + 22, 2));
    } else if (!std::memcmp(&b[at], "data", 4)) {
      // A recording still going on, or stopped by a signal, may leave the
      // size unwritten: the data runs to the end of the file.
      data = at + 8;
      break;
    }
    at += 8 + size + (size & 1);
  }
  if (!data || bits != 16 || wav.channels < 1 || wav.rate < 1)
    Die(std::string(path) + " is not a 16-bit PCM WAV file");
  size_t frames = (b.size() - data) / (2 * wav.channels);
  wav.samples.resize(frames * wav.channels);
  for (size_t i = 0; i < wav.samples.size(); ++i)
    wav.samples[i] = static_cast<int16_t>(Le(b, data + 2 * i, 2));
  return wav;
}

// length WAV: the seconds recorded so far.
int LengthCommand(char** argv) {
  Wav wav = LoadWav(argv[0]);
  std::printf("%.3f\n", static_cast<double>(wav.Frames()) / wav.rate);
  return 0;
}

// levels WAV MILLISECONDS: the RMS and the peak of each window of the
// recording, over all its channels, full scale 1: "SECONDS RMS PEAK" lines.
int LevelsCommand(char** argv) {
  Wav wav = LoadWav(argv[0]);
  size_t window = static_cast<size_t>(wav.rate) * std::atoi(argv[1]) / 1000;
  if (window == 0) Die("window too short");
  for (size_t start = 0; start + window <= wav.Frames(); start += window) {
    double sum = 0, peak = 0;
    for (size_t i = start * wav.channels; i < (start + window) * wav.channels; ++i) {
      double s = wav.samples[i] / 32768.0;
      sum += s * s;
      peak = std::max(peak, std::fabs(s));
    }
    std::printf("%.3f %.5f %.5f\n", static_cast<double>(start) / wav.rate,
                std::sqrt(sum / (window * wav.channels)), peak);
  }
  return 0;
}

// The RMS of frames [from, to) of a recording, over all its channels.
double Rms(const Wav& wav, size_t from, size_t to) {
  to = std::min(to, wav.Frames());
  if (from >= to) return 0;
  double sum = 0;
  for (size_t i = from * wav.channels; i < to * wav.channels; ++i)
    sum += wav.samples[i] / 32768.0 * (wav.samples[i] / 32768.0);
  return std::sqrt(sum / ((to - from) * wav.channels));
}

// event RECORDING SOUND FROM TO: where in the recording, between FROM and TO
// seconds, the sound effect SOUND starts, found by correlating the recording
// with the effect's first quarter of a second: "ONSET CORRELATION MUSIC
// DURING". MUSIC is the median RMS of the 20 ms windows of the second before
// the onset, the level of the music there without its drum hits; DURING is
// the RMS of the first 40 ms from the onset, the effect's loudest part.
int EventCommand(char** argv) {
  Wav rec = LoadWav(argv[0]);
  Wav sound = LoadWav(argv[1]);
  int rate = rec.rate;
  // The effect as the mixer plays it at the recording's rate, in one channel.
  std::vector<float> ref;
  size_t length = std::min<size_t>(rate / 4, sound.Frames() * rate / sound.rate);
  for (size_t k = 0; k < length; ++k) {
    double at = static_cast<double>(k) * sound.rate / rate;
    size_t i = static_cast<size_t>(at);
    double f = at - i;
    double a = sound.samples[i * sound.channels];
    double b = i + 1 < sound.Frames() ? sound.samples[(i + 1) * sound.channels] : 0;
    ref.push_back(static_cast<float>((a + (b - a) * f) / 32768.0));
  }
  double refNorm = 0;
  for (float r : ref) refNorm += static_cast<double>(r) * r;
  refNorm = std::sqrt(refNorm);
  std::vector<float> mono(rec.Frames());
  for (size_t f = 0; f < mono.size(); ++f) {
    double sum = 0;
    for (int c = 0; c < rec.channels; ++c) sum += rec.samples[f * rec.channels + c];
    mono[f] = static_cast<float>(sum / rec.channels / 32768.0);
  }
  size_t from = static_cast<size_t>(std::max(0.0, std::atof(argv[2])) * rate);
  size_t to = std::min(static_cast<size_t>(std::atof(argv[3]) * rate), mono.size());
  if (to < from + ref.size() || refNorm == 0) Die("the recording does not cover that stretch");
  to -= ref.size();
  // Running energy of the recording under the reference.
  std::vector<double> energy(mono.size() + 1, 0);
  for (size_t f = 0; f < mono.size(); ++f)
    energy[f + 1] = energy[f] + static_cast<double>(mono[f]) * mono[f];
  double best = -2;
  size_t onset = from;
  for (size_t lag = from; lag <= to; ++lag) {
    float dot = 0;
    for (size_t k = 0; k < ref.size(); ++k) dot += mono[lag + k] * ref[k];
    double e = energy[lag + ref.size()] - energy[lag];
    if (e <= 0) continue;
    double c = dot / (std::sqrt(e) * refNorm);
    if (c > best) best = c, onset = lag;
  }
  std::vector<double> windows;
  size_t w = rate / 50;
  for (size_t at = onset > static_cast<size_t>(rate) ? onset - rate : 0; at + w <= onset; at += w)
    windows.push_back(Rms(rec, at, at + w));
  double music = 0;
  if (!windows.empty()) {
    std::sort(windows.begin(), windows.end());
    music = windows[windows.size() / 2];
  }
  double during = Rms(rec, onset, onset + rate * 40 / 1000);
  std::printf("%.3f %.3f %.4f %.4f\n", static_cast<double>(onset) / rate, best, music, during);
  return 0;
}

struct Command {
  const char* name;
  int args;
  int (*run)(char**);
};

const Command commands[] = {
    {"ship", 2, ShipCommand},   {"enemy", 3, EnemyCommand},           {"text", 6, TextCommand},
    {"score", 4, ScoreCommand}, {"background", 8, BackgroundCommand}, {"rings", 3, RingsCommand},
    {"count", 8, CountCommand}, {"levels", 2, LevelsCommand},         {"length", 1, LengthCommand},
    {"event", 4, EventCommand}, {"bullet", 1, BulletCommand},
};

}  // namespace

int main(int argc, char** argv) {
  // No display: memory bitmaps, the font and the colour functions only.
  if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0) Die("Allegro did not start");
  set_color_depth(16);
  for (const Command& c : commands)
    if (argc == c.args + 2 && !std::strcmp(argv[1], c.name)) return c.run(argv + 2);
  std::fprintf(
      stderr,
      "usage: probe ship|enemy|text|score|background|rings|count|levels|length|event|bullet ...\n");
  return 2;
}
END_OF_MAIN()
