// Makes the corpus's recordings from scripted games, through the game's own
// record path and ticks without a window, and spoils a good recording in
// each way a replay must refuse.
//   make_recording make SCRIPT OUT       prints the recording's summary line
//   make_recording spoil KIND IN OUT     KIND: damaged version later rules
//                                        start desync cut trailing end
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Loop.h"
#include "Recording.h"
#include "replay/Script.h"

using namespace recording;

namespace {

int Make(const char* scriptPath, const char* out) {
  Script script;
  std::string failure = ReadScript(scriptPath, &script);
  if (!failure.empty()) {
    std::fprintf(stderr, "make_recording: %s\n", failure.c_str());
    return 1;
  }
  unsigned seed = script.seed;
  if (int status = PrepareRecording(out, nullptr, false, &seed); status >= 0) return status;
  std::srand(script.seed);
  System screenless{System::Screenless()};
  Game game(screenless);
  StartGame(game);
  if (std::string refusal = StartRecording(game, script.seed); !refusal.empty()) {
    std::fprintf(stderr, "make_recording: %s\n", refusal.c_str());
    return 1;
  }
  // The loop's own tick on the keys of each stretch, as the game plays it.
  for (const Step& step : script.steps) {
    std::memset(const_cast<char*>(key), 0, KEY_MAX);
    for (int k : step.keys) key[k] = 1;
    for (int i = 0; i < step.ticks; ++i) {
      counter = 1;
      PlayTick(game);
    }
  }
  return FinishRecording(game);
}

// Where the k-th whole chunk of ticks starts.
size_t ChunkAt(int k) { return headerBytes + k * (chunkFrame + TickPayload(ticksPerChunk)); }

int Spoil(const std::string& kind, const char* in, const char* out) {
  std::ifstream file(in, std::ios::binary);
  std::vector<unsigned char> b((std::istreambuf_iterator<char>(file)), {});
  if (b.size() < ChunkAt(4)) {
    std::fprintf(stderr, "make_recording: %s is too short to spoil\n", in);
    return 1;
  }
  unsigned char* head = b.data() + 10;
  unsigned char* headPayloadAt = head + 8;
  if (kind == "damaged") {
    b[ChunkAt(1) + 40] ^= 0x10;
  } else if (kind == "version") {
    std::memset(headPayloadAt, 0, versionBytes);
    std::memcpy(headPayloadAt, "0.9.0", 5);
    SealChunk(head);
  } else if (kind == "later") {
    b[8] = formatVersion + 1;
  } else if (kind == "rules") {
    headPayloadAt[versionBytes + 8] ^= 1;
    SealChunk(head);
  } else if (kind == "start") {
    headPayloadAt[versionBytes + 16] ^= 1;
    SealChunk(head);
  } else if (kind == "desync") {
    // Enter held for one tick more than was played: tick 100, the tenth of
    // the second chunk.
    b[ChunkAt(1) + 8 + 6 + tickBytes * 9] ^= fast;
    SealChunk(b.data() + ChunkAt(1));
  } else if (kind == "cut") {
    b.resize(ChunkAt(3) + 100);
  } else if (kind == "trailing") {
    b.insert(b.end(), {'m', 'o', 'r', 'e'});
  } else if (kind == "end") {
    size_t end = b.size() - chunkFrame - endPayload;
    b[end + 8 + 4] ^= 1;
    SealChunk(b.data() + end);
  } else {
    std::fprintf(stderr, "make_recording: no way to spoil a recording called %s\n", kind.c_str());
    return 2;
  }
  std::ofstream(out, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), b.size());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "make") return Make(argv[2], argv[3]);
  if (argc == 5 && std::string(argv[1]) == "spoil") return Spoil(argv[2], argv[3], argv[4]);
  std::fprintf(stderr, "usage: make_recording make SCRIPT OUT | spoil KIND IN OUT\n");
  return 2;
}
