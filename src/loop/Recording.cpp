// Record and replay: the state digest, the writer (plain POSIX I/O, buffers made before the
// loop), and the reader that checks every tick against the file.
#include "Recording.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "Desktop.h"

#ifndef SUBWAVE_VERSION
#error "the build passes the game's version as SUBWAVE_VERSION"
#endif

using namespace recording;

namespace {

// The order and width of these fields are part of every digest in a recording. Adding, dropping or
// moving one changes the digest, and recordings made before then no longer match.
void Ship(Digest& d, const Hobo& s) {
  for (float f : {s.X(), s.Y(), s.VX(), s.VY(), s.MaxVelocity()}) d.F32(f);
  d.U32(static_cast<uint32_t>(s.W()));
  d.U32(static_cast<uint32_t>(s.H()));
  d.U64(static_cast<uint64_t>(s.TimeOfDeath()));
  d.Byte(s.Exists());
}

// Kept apart from the rest of the state so that a record can hold it on its own: Differ can then
// say that the enemies are what differs, without a position stored for each of them.
uint64_t EnemiesDigest(const Game& game) {
  Digest d;
  for (const Hobo& e : game.enemies) Ship(d, e);
  return d.Value();
}

// The whole state, the enemies through their own digest.
uint64_t StateDigest(const Game& game, uint64_t enemies) {
  // The enemies' digest goes in as one number, so RecordState, which needs it anyway, walks the
  // ships once and not twice.
  Digest d;
  d.F64(game.gameTime);
  d.U32(static_cast<uint32_t>(game.score));
  d.Byte(game.theEnd);
  d.F32(game.offsetX);
  d.F32(game.offsetY);
  Ship(d, game.player);
  d.F32(game.bullet.X());
  d.F32(game.bullet.Y());
  d.U32(static_cast<uint32_t>(game.bullet.W()));
  d.U32(static_cast<uint32_t>(game.bullet.H()));
  d.Byte(game.bullet.Exists());
  d.U64(enemies);
  return d.Value();
}

uint64_t StateDigest(const Game& game) { return StateDigest(game, EnemiesDigest(game)); }

// One bit for each control, so up and fire held together give up | fire. FromByte must take apart
// the same six bits, or a replay would steer differently from the game that was recorded.
uint8_t InputByte(const TickInput& in) {
  return static_cast<uint8_t>((in.up ? up : 0) | (in.down ? down : 0) | (in.left ? left : 0) |
                              (in.right ? right : 0) | (in.fire ? fire : 0) | (in.fast ? fast : 0));
}

TickInput FromByte(uint8_t b) {
  TickInput in;
  in.up = b & up;
  in.down = b & down;
  in.left = b & left;
  in.right = b & right;
  in.fire = b & fire;
  in.fast = b & fast;
  return in;
}

std::string Named(const std::string& path, const std::string& what) { return path + ": " + what; }

// Appends to a fixed buffer: the failure is worded inside the loop.
void Append(char* buffer, size_t size, const char* format, ...) {
  // The text already there must end in a zero byte. With size 10 and 7 characters used, 3 bytes
  // remain: two more characters and the terminator. Longer text is cut, and a full buffer is left
  // as it is.
  size_t used = strnlen(buffer, size);
  if (used + 1 >= size) return;
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer + used, size - used, format, args);
  va_end(args);
}

// A line on standard output by write(2): no buffer is made for it in the loop.
int Say(const char* line) {
  // Returns 0 or an errno value, never printing the error itself, so that the caller can choose
  // when to report it.
  const char* p = line;
  size_t left = strlen(line);
  while (left > 0) {
    // write may take only part of the line, so the loop goes on from where it stopped. An
    // interrupted call is simply made again.
    ssize_t n = write(STDOUT_FILENO, p, left);
    if (n < 0 && errno == EINTR) continue;
    // A write that takes nothing sets no errno. It is given EIO here, as otherwise the loop would
    // never end or the failure would pass for success.
    if (n <= 0) return n < 0 ? errno : EIO;
    p += n;
    left -= static_cast<size_t>(n);
  }
  return 0;
}

}  // namespace

// Recorder and Replay both describe a game through this one function, so whatever they compare was
// gathered in the same way. It only reads the game.
StateRecord RecordState(const Game& game) {
  StateRecord s;
  s.tick = static_cast<uint32_t>(game.gameTime);
  s.score = game.score;
  s.flags =
      static_cast<uint8_t>((game.theEnd ? ended : 0) | (game.player.Exists() ? playerAlive : 0) |
                           (game.bullet.Exists() ? shotFlying : 0));
  s.playerX = game.player.X();
  s.playerY = game.player.Y();
  s.playerVX = game.player.VX();
  s.playerVY = game.player.VY();
  s.shotX = game.bullet.X();
  s.shotY = game.bullet.Y();
  s.cameraX = game.offsetX;
  s.cameraY = game.offsetY;
  for (const Hobo& e : game.enemies) s.enemiesAlive += e.Exists();
  s.enemies = EnemiesDigest(game);
  s.digest = StateDigest(game, s.enemies);
  return s;
}

// Worked out on the first call and kept. That matters beyond speed: making the ships draws random
// numbers, and a later call must not disturb a game whose seed is already sown.
uint64_t RulesDigest() {
  static const uint64_t digest = [] {
    Digest d;
    for (int v : {ticksPerSecond, subscriberAmt, respawnTicks, fieldW, fieldH})
      d.U32(static_cast<uint32_t>(v));
    d.F32(driftSpeed);
    d.F32(fastDriftSpeed);
    for (const RosterRow& row : roster) {
      d.Text(row.handle);
      d.U32(static_cast<uint32_t>(row.column));
      d.U32(static_cast<uint32_t>(row.sheetRow));
    }
    // Every preset as Setup makes it, but for its random height.
    for (int i = -1; i < subscriberAmt; ++i) {
      // The presets run from -1 to subscriberAmt - 1, so the loop makes one ship more than
      // subscriberAmt.
      Hobo ship(i);
      d.U32(static_cast<uint32_t>(ship.W()));
      d.U32(static_cast<uint32_t>(ship.H()));
      for (float f : {ship.X(), ship.VX(), ship.VY(), ship.MaxVelocity()}) d.F32(f);
    }
    // The shot's size, where it starts and how far it flies in a tick.
    Bullet shot;
    d.U32(static_cast<uint32_t>(shot.W()));
    d.U32(static_cast<uint32_t>(shot.H()));
    shot.Shoot(0, 0, 0, 0);
    shot.Move();
    d.F32(shot.X());
    d.F32(shot.Y());
    return d.Value();
  }();
  return digest;
}

// A file that this recorder created is removed if no recording was started in it, so a start that
// was given up leaves nothing behind. A file that was there before is kept.
Recorder::~Recorder() {
  if (fd >= 0) close(fd);
  if (made && !started) unlink(path.c_str());
}

// Returns an empty string when the file is open, otherwise the refusal to show. It can be called
// again: the earlier descriptor is closed and the counts start from zero.
std::string Recorder::Open(const char* file) {
  if (fd >= 0) close(fd);
  fd = -1;
  made = started = false;
  error = 0;
  ticks = kept = pending = 0;
  path = file;
  // Looked at first: a FIFO opened for writing would wait for a reader, a device take the game.
  struct stat st;
  bool existed = stat(file, &st) == 0;
  if (existed && S_ISDIR(st.st_mode)) return Named(path, "is a folder; give a file's name");
  if (existed && !S_ISREG(st.st_mode)) return Named(path, "is not a regular file");
  // There is no O_TRUNC, so an existing file keeps its content until Start. O_NONBLOCK covers a
  // path that became a FIFO since the look above: the open then cannot hang waiting for a reader.
  fd = open(file, O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) return Named(path, std::string("cannot be written: ") + std::strerror(errno));
  made = !existed;
  // What was opened is what was looked at.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return Named(path, "is not a regular file");
  // The flag was only wanted for the opening; from here on the writes wait as usual.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return "";
}

// The first error sticks: later calls write nothing, so nothing is appended after a gap. Callers
// need not test each write, as Start and Finish report whatever has failed so far.
void Recorder::Write(const unsigned char* bytes, size_t size) {
  while (error == 0 && size > 0) {
    ssize_t n = write(fd, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = n < 0 ? errno : EIO;
      return;
    }
    bytes += n;
    size -= static_cast<size_t>(n);
  }
}

bool Recorder::Start(const Game& game, uint32_t seed, uint64_t rules) {
  // Set before anything can fail, as from here the destructor must no longer remove the file.
  started = true;
  // Only now, with the game started, is an earlier file's content replaced.
  if (ftruncate(fd, 0) != 0 && error == 0) error = errno;
  Header h;
  std::snprintf(h.version, sizeof h.version, "%s", SUBWAVE_VERSION);
  h.seed = seed;
  h.tickRate = ticksPerSecond;
  h.chunkTicks = ticksPerChunk;
  h.rules = rules;
  // The digest of the game before its first tick. Begin compares it, which shows at once whether
  // the seed gave the same starting game.
  h.start = RecordState(game).digest;
  // The Put functions fill the buffer and return the length used. Arguments are evaluated before
  // the call, so the buffer is filled by the time Write reads it.
  Write(out, PutHeader(out, h));
  return error == 0;
}

void Recorder::WriteChunk(const Game& game) {
  // The chunk is labelled with its first tick, counted from 1. With 130 ticks run and 10 of them
  // pending, that is 130 - 10 + 1 = 121, for ticks 121 to 130.
  Write(out, PutTicks(out, ticks - pending + 1, pending, inputs, RecordState(game)));
  pending = 0;
  // Moves on only when the whole chunk was written, so after an error Kept still names the last
  // tick that the file holds in full.
  if (error == 0) kept = ticks;
}

// Called after the rules have run on this input, since the check describes the state that the tick
// left. WriteChunk resets pending when a chunk is full, so the index below stays within
// ticksPerChunk entries.
void Recorder::Tick(const Game& game, const TickInput& input) {
  unsigned char* at = inputs + tickBytes * pending;
  uint16_t check = TickCheck(StateDigest(game));
  at[0] = InputByte(input);
  // Low byte first, whatever the machine's own order: a check of 0x1234 is stored as 0x34, then
  // 0x12.
  at[1] = static_cast<unsigned char>(check);
  at[2] = static_cast<unsigned char>(check >> 8);
  ++pending;
  ++ticks;
  // A second's ticks go to the file at once: a game killed now replays up to here.
  if (pending == ticksPerChunk) WriteChunk(game);
}

bool Recorder::Finish(const Game& game) {
  // The last chunk may be shorter than the others. When the game ended exactly on a chunk's end
  // nothing is pending, and no empty chunk is written.
  if (pending > 0) WriteChunk(game);
  StateRecord s = RecordState(game);
  Write(out, PutEnd(out, ticks, s.score, s.digest));
  return error == 0;
}

std::string Replay::Open(const char* file) {
  path = file;
  // Never blocks: a FIFO opens at once and is then refused as what it is.
  int in = open(file, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (in < 0) return Named(path, std::string("cannot be read: ") + std::strerror(errno));
  struct stat st;
  std::string refusal;
  if (fstat(in, &st) != 0)
    refusal = std::string("cannot be read: ") + std::strerror(errno);
  else if (S_ISDIR(st.st_mode))
    refusal = "is a folder, not a recording";
  else if (!S_ISREG(st.st_mode))
    refusal = "is not a regular file";
  // An hour of play is a megabyte.
  else if (st.st_size > (1 << 30))
    refusal = "is too large to be a recording";
  std::vector<unsigned char> data;
  if (refusal.empty()) {
    data.resize(static_cast<size_t>(st.st_size));
    size_t got = 0;
    // Reads up to the size seen by fstat. If the file shrank meanwhile, read returns 0 and the
    // loop ends early; the buffer is then cut to what came, and the parser judges that.
    while (got < data.size()) {
      ssize_t n = read(in, data.data() + got, data.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) refusal = std::string("cannot be read: ") + std::strerror(errno);
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    data.resize(got);
  }
  close(in);
  if (!refusal.empty()) return Named(path, refusal);
  return Take(std::move(data), file);
}

// Takes bytes from anywhere, the name serving only the messages. The checks go from the format to
// the version, the tick rate and the rules, and the first that fails words the refusal.
std::string Replay::Take(std::vector<unsigned char> data, const char* name) {
  path = name;
  // The bytes stay here for as long as the replay is used, because NextChunk goes back to them for
  // each chunk.
  bytes = std::move(data);
  contents = Read(bytes.data(), bytes.size());
  const Header& h = contents.header;
  const char* game = "subwave " SUBWAVE_VERSION;
  char why[300];
  switch (contents.verdict) {
    // A cut recording is accepted as well: it replays as far as its chunks go, and ReplayEnded
    // then says where it stopped.
    case Verdict::good:
    case Verdict::cut:
      break;
    case Verdict::format: {
      char reads[40];
      if (oldestFormat == formatVersion)
        std::snprintf(reads, sizeof reads, "format %u", formatVersion);
      else
        std::snprintf(reads, sizeof reads, "formats %u to %u", oldestFormat, formatVersion);
      // Both wordings take the same three arguments in the same order: the file's format, this
      // game, and the formats it reads. A change to one must keep to that.
      std::snprintf(why, sizeof why,
                    h.format > formatVersion
                        ? "is in recording format %u, of a later game; %s reads %s"
                        : "is in recording format %u, which %s no longer reads (it reads %s)",
                    h.format, game, reads);
      return Named(path, why);
    }
    default:
      return Named(path, contents.why);
  }
  if (std::strcmp(h.version, SUBWAVE_VERSION) != 0) {
    std::snprintf(why, sizeof why,
                  "was recorded by subwave %s; this is %s, which replays only its own recordings",
                  h.version, game);
    return Named(path, why);
  }
  if (h.tickRate != ticksPerSecond) {
    std::snprintf(why, sizeof why, "was recorded at %u ticks a second; this game runs %d",
                  h.tickRate, ticksPerSecond);
    return Named(path, why);
  }
  // This may be the first call, which draws random numbers. It comes before PlayThrough sows the
  // seed, so the replayed game is not affected.
  if (h.rules != RulesDigest()) {
    std::snprintf(why, sizeof why,
                  "was recorded with other rules or content (their digest %016" PRIx64
                  ", this game's %016" PRIx64 ")",
                  h.rules, RulesDigest());
    return Named(path, why);
  }
  Rewind();
  return "";
}

// Back to the first tick without reading the file again. The empty chunk makes the first Next
// fetch the one at offset, and clearing the failure lets Next run again.
void Replay::Rewind() {
  offset = contents.firstChunk;
  chunk = Chunk();
  inChunk = 0;
  done = 0;
  firstDifference = 0;
  failure[0] = '\0';
}

// The seed must be sown and the game started before this, with no tick run yet. A mismatch fills
// in the failure, and Next then refuses to go on.
bool Replay::Begin(const Game& game) {
  uint64_t start = RecordState(game).digest;
  if (start == contents.header.start) return true;
  std::snprintf(failure, sizeof failure,
                "%s: its game starts differently here (digest %016" PRIx64 ", recorded %016" PRIx64
                "): this system's random numbers are not those it was recorded with",
                path.c_str(), start, contents.header.start);
  return false;
}

// Does not move on by itself: Check does, once the tick has run. Each true must therefore be
// followed by one tick and one Check, or the same input is handed out again. False means the end
// or a failure, and Failure tells which.
bool Replay::Next(TickInput* input) {
  if (failure[0]) return false;
  if (inChunk == chunk.count) {
    if (!NextChunk(bytes.data(), contents, &offset, &chunk)) return false;
    inChunk = 0;
  }
  *input = FromByte(InputAt(chunk, inChunk));
  return true;
}

bool Replay::Check(const Game& game) {
  ++done;
  // Only the first differing tick is noted, and play goes on to the chunk's end, where there is a
  // full record to compare. In a chunk of ticks 121 to 180, a difference at 125 is reported at
  // 180. Ticks count from 1, so 0 can mean none.
  if (!firstDifference && TickCheck(StateDigest(game)) != CheckAt(chunk, inChunk))
    firstDifference = done;
  if (++inChunk < chunk.count) return true;
  // A second's end: the whole state, and every tick since the last.
  StateRecord here = RecordState(game);
  if (here.digest == chunk.state.digest && !firstDifference) return true;
  // The states can agree again at the chunk's end though a tick's check did not. There is then
  // nothing to list, which the null pointer tells Differ.
  Differ(game, here.digest == chunk.state.digest ? nullptr : &chunk.state);
  return false;
}

void Replay::Differ(const Game& game, const StateRecord* recorded) {
  char* f = failure;
  const size_t n = sizeof failure;
  f[0] = '\0';
  // When no single tick's check caught the difference, the chunk's first tick is the closest that
  // can be named.
  uint32_t from = firstDifference ? firstDifference : chunk.first;
  Append(f, n, "%s: the game differs from the recording from tick %u on", path.c_str(), from);
  if (!recorded) {
    Append(f, n, " (that tick's check), though by tick %u it agrees again", done);
    return;
  }
  const StateRecord here = RecordState(game);
  const StateRecord& r = *recorded;
  Append(f, n, "; at tick %u", done);
  bool told = false;
  auto part = [&](const char* text) {
    Append(f, n, "%s%s", told ? "; " : ": ", text);
    told = true;
  };
  char text[240];
  if (here.score != r.score) {
    std::snprintf(text, sizeof text, "the score is %d, recorded %d", here.score, r.score);
    part(text);
  }
  auto alive = [](const StateRecord& s, StateFlag flag, const char* yes, const char* no) {
    return s.flags & flag ? yes : no;
  };
  // Exact comparison is meant, as a replay must repeat every bit. The XOR leaves the flags that
  // differ, and the mask picks one of them. Nine significant digits are enough to print two
  // different floats differently.
  if (here.playerX != r.playerX || here.playerY != r.playerY || here.playerVX != r.playerVX ||
      here.playerVY != r.playerVY || ((here.flags ^ r.flags) & playerAlive)) {
    std::snprintf(text, sizeof text,
                  "the player is %s at (%.9g, %.9g) moving (%.9g, %.9g), recorded %s at (%.9g, "
                  "%.9g) moving (%.9g, %.9g)",
                  alive(here, playerAlive, "alive", "gone"), here.playerX, here.playerY,
                  here.playerVX, here.playerVY, alive(r, playerAlive, "alive", "gone"), r.playerX,
                  r.playerY, r.playerVX, r.playerVY);
    part(text);
  }
  if (here.shotX != r.shotX || here.shotY != r.shotY || ((here.flags ^ r.flags) & shotFlying)) {
    std::snprintf(text, sizeof text, "the shot is %s at (%.9g, %.9g), recorded %s at (%.9g, %.9g)",
                  alive(here, shotFlying, "flying", "idle"), here.shotX, here.shotY,
                  alive(r, shotFlying, "flying", "idle"), r.shotX, r.shotY);
    part(text);
  }
  if (here.enemies != r.enemies) {
    std::snprintf(text, sizeof text, "%u enemies are left, recorded %u, and they stand elsewhere",
                  here.enemiesAlive, r.enemiesAlive);
    part(text);
  }
  if (here.cameraX != r.cameraX || here.cameraY != r.cameraY) {
    std::snprintf(text, sizeof text, "the camera is at (%.9g, %.9g), recorded (%.9g, %.9g)",
                  here.cameraX, here.cameraY, r.cameraX, r.cameraY);
    part(text);
  }
  if ((here.flags ^ r.flags) & ended)
    part(here.flags & ended ? "the end line shows" : "the end line does not show");
  // Reached when the digests differ but every part compared above agrees: the digest covers fields
  // that the record does not hold one by one.
  if (!told) part("what differs is in the ships' speed limits or times of destruction");
}

std::string PlayThrough(Replay& replay, Game& game) {
  // The ticks run here are no loop's to count.
  const int due = counter.load();
  replay.Rewind();
  // The starting game is drawn from the random generator, so nothing may draw between sowing the
  // seed and StartGame.
  std::srand(replay.Contents().header.seed);
  StartGame(game);
  bool same = replay.Begin(game);
  TickInput input;
  while (same && replay.Next(&input)) {
    RunTick(game, input);
    same = replay.Check(game);
  }
  counter.store(due);
  return replay.Failure();
}

// Recording and replaying share this wording, so for a faithful replay the two lines differ only
// in their first word.
void Summary(SummaryLine& line, const char* what, uint32_t ticks, const Game& game) {
  std::snprintf(line.text, sizeof line.text, "%s %u ticks: score %d, digest %016" PRIx64 "\n", what,
                ticks, game.score, RecordState(game).digest);
}

namespace {

// The one recording or replay of this run.
Recorder* recorder = nullptr;
// At most one of the two pointers is set, and neither in an ordinary game. They point at static
// objects inside PrepareRecording, so they stay valid until the program ends.
Replay* replay = nullptr;
// Where the replay's summary was printed, the error of printing it.
bool summarised = false;
// Kept because the summary may be printed in the middle of the loop; FinishRecording turns it into
// the exit status.
int sayError = 0;

// The replay's end: the summary, and when the file was cut, where.
void ReplayEnded(const Game& game) {
  summarised = true;
  SummaryLine line;
  Summary(line, "replayed", replay->Ticks(), game);
  sayError = Say(line.text);
  if (replay->Contents().verdict == Verdict::cut) {
    char note[400];
    std::snprintf(note, sizeof note,
                  "subwave: %s: the recording was cut short after tick %u; replayed up to there\n",
                  replay->Path().c_str(), replay->Ticks());
    if (write(STDERR_FILENO, note, strlen(note)) < 0) {
      // Nothing more can be said where standard error is gone.
    }
  }
}

int WriteError(int error) {
  std::fprintf(stderr, "subwave: write error: %s\n", std::strerror(error));
  return 1;
}

}  // namespace

// Returns -1 when the game is to go on, otherwise the status to exit with. A recording takes
// precedence if both names are given, and the seed is changed only for a replay that will be
// shown.
int PrepareRecording(const char* record, const char* replayed, bool fast, unsigned* seed) {
  recorder = nullptr;
  replay = nullptr;
  summarised = false;
  sayError = 0;
  if (record) {
    static Recorder own;
    if (std::string refusal = own.Open(record); !refusal.empty()) return Refuse(refusal);
    // Its digest draws from the random generator: before the seed is sown.
    RulesDigest();
    recorder = &own;
    return -1;
  }
  if (!replayed) return -1;
  static Replay own;
  if (std::string refusal = own.Open(replayed); !refusal.empty()) return Refuse(refusal);
  // Played through without a screen: what is wrong is said before a window opens.
  System screenless{System::Screenless()};
  Game game(screenless);
  if (std::string refusal = PlayThrough(own, game); !refusal.empty()) return Refuse(refusal);
  replay = &own;
  if (fast) {
    // PlayThrough has left the game on its last tick, which is what the summary describes. No
    // window is needed.
    ReplayEnded(game);
    return sayError ? WriteError(sayError) : 0;
  }
  own.Rewind();
  *seed = own.Contents().header.seed;
  return -1;
}

// Called with the game started from the seed and before its first tick, since both the recorder
// and the replay take the digest of the starting state here.
std::string StartRecording(const Game& game, unsigned seed) {
  if (recorder && !recorder->Start(game, seed, RulesDigest()))
    return Named(recorder->Path(),
                 std::string("cannot be written: ") + std::strerror(recorder->Error()));
  if (replay) {
    replay->Rewind();
    if (!replay->Begin(game)) return replay->Failure();
    // A recording with no ticks is over already. KeepTick will never run for it, so its summary
    // has to be printed here.
    if (replay->Finished()) ReplayEnded(game);
  }
  return "";
}

// Returns the exit status. A recorder still has to write its last ticks and the end mark, and its
// summary is printed only once that has succeeded.
int FinishRecording(const Game& game) {
  if (recorder) {
    if (!recorder->Finish(game)) {
      std::fprintf(stderr, "subwave: %s: write error: %s; the recording stops after tick %u\n",
                   recorder->Path().c_str(), std::strerror(recorder->Error()), recorder->Kept());
      return 1;
    }
    SummaryLine line;
    Summary(line, "recorded", recorder->Ticks(), game);
    int error = Say(line.text);
    return error ? WriteError(error) : 0;
  }
  if (replay && replay->Failure()[0]) return Refuse(replay->Failure());
  if (sayError) return WriteError(sayError);
  return 0;
}

bool Replaying() { return replay != nullptr; }

// Without a replay this is true and leaves the input alone, so the held controls stand. With one
// it is false when the recording is over or has failed, and PlayTick then runs no tick.
bool ReplayedInput(TickInput* input) { return !replay || replay->Next(input); }

// Must follow RunTick with the very input that tick ran on: the recorder stores the input beside
// the resulting state, and the replay moves on to its next tick here.
void KeepTick(Game& game, const TickInput& input) {
  if (recorder) recorder->Tick(game, input);
  if (!replay) return;
  // A difference ends the game: what follows would be another game.
  if (!replay->Check(game))
    game.quit = true;
  else if (replay->Finished() && !summarised)
    ReplayEnded(game);
}
