// Recording a game as it is played, and playing a recording back: in the window at its own
// speed, or through without a screen to check it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Game.h"
#include "RecordingFormat.h"

// The whole state the rules touch, as a recording keeps it at a second's end.
recording::StateRecord RecordState(const Game& game);
// The rules' constants and tables, the roster and the presets as Setup makes
// them. It draws from the random generator: taken before the seed is sown.
uint64_t RulesDigest();

// Writes a game to a file as it is played, one write a second of play.
class Recorder {
 public:
  Recorder() = default;
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;
  // A file made here and never started is removed.
  ~Recorder();

  // Opens the file, before any window: "" or what is wrong, naming it.
  std::string Open(const char* path);
  // The header, from the game as it starts: false when it cannot be written.
  bool Start(const Game& game, uint32_t seed, uint64_t rules);
  // A tick that ran, on that input.
  void Tick(const Game& game, const TickInput& input);
  // The last ticks and the end record; false when the file could not take them.
  bool Finish(const Game& game);

  const std::string& Path() const { return path; }
  uint32_t Ticks() const { return ticks; }
  // The ticks the file holds whole, up to the first failed write.
  uint32_t Kept() const { return kept; }
  // The first write's error, or 0.
  int Error() const { return error; }

 private:
  void Write(const unsigned char* bytes, size_t size);
  void WriteChunk(const Game& game);

  std::string path;
  int fd = -1;
  bool made = false;
  bool started = false;
  int error = 0;
  uint32_t ticks = 0;
  uint32_t kept = 0;
  uint16_t pending = 0;
  unsigned char inputs[recording::tickBytes * recording::ticksPerChunk] = {};
  unsigned char out[recording::chunkFrame + recording::TickPayload(recording::ticksPerChunk) +
                    recording::chunkFrame + recording::endPayload] = {};
};

// A recording read whole, played back tick by tick against its states.
class Replay {
 public:
  // Reads the file, before any window: "" or the refusal, naming it.
  std::string Open(const char* path);
  // The same for bytes already read (tests, the fuzzer).
  std::string Take(std::vector<unsigned char> bytes, const char* name);

  const recording::Contents& Contents() const { return contents; }
  const std::string& Path() const { return path; }
  // Back to the first tick.
  void Rewind();
  // The game as it starts, against the recording's start; false at a difference.
  bool Begin(const Game& game);
  // The next tick's input; false once the recording is over or has differed.
  bool Next(TickInput* input);
  // After that tick ran: its check, and at a second's end the whole state.
  // False at the first difference, which Failure then says.
  bool Check(const Game& game);
  uint32_t Ticks() const { return done; }
  bool Finished() const { return done == contents.ticks; }
  // What differed, or "".
  const char* Failure() const { return failure; }

 private:
  void Differ(const Game& game, const recording::StateRecord* recorded);

  std::string path;
  std::vector<unsigned char> bytes;
  recording::Contents contents;
  recording::Chunk chunk;
  size_t offset = 0;
  int inChunk = 0;
  uint32_t done = 0;
  // The first tick whose check differed, or 0.
  uint32_t firstDifference = 0;
  char failure[700] = {};
};

// Plays the whole recording through on game, from its seed, as fast as the
// ticks go: "" or the refusal, naming the file.
std::string PlayThrough(Replay& replay, Game& game);

// The line a finished game prints: "recorded|replayed N ticks: score S, digest D".
struct SummaryLine {
  char text[120];
};
void Summary(SummaryLine& line, const char* what, uint32_t ticks, const Game& game);

// main's side, before the library starts: --record opens its file, --replay checks its
// recording without a screen and gives its seed; -1 to go on, else the exit status.
int PrepareRecording(const char* record, const char* replay, bool fast, unsigned* seed);
// Once the game has started from seed: the recording's header; "" or the refusal.
std::string StartRecording(const Game& game, unsigned seed);
// After the loop: the recording finished and the summary printed; 0, or 1
// when the recording could not be written or the replay differed.
int FinishRecording(const Game& game);

// The loop's side. Whether a replay plays, whose input replaces the controls held.
bool Replaying();
// The tick's input: a replay's recorded one when one plays,
// else left as held; false once the replay is over, and no tick runs.
bool ReplayedInput(TickInput* input);
// After a tick: the recording keeps it, the replay checks it.
void KeepTick(Game& game, const TickInput& input);
