// The recording's reader and checks on a game played without a screen:
// every cut of a file replays up to its last whole second, every flipped bit
// is refused, and a changed input is named at its tick.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Recording.h"
#include "TempDir.h"

using namespace recording;

namespace {

constexpr unsigned seed = 77;
constexpr int playedTicks = 250;

// A game of playedTicks ticks steered, fired and sped up by turns, as the
// recorder writes it.
std::vector<unsigned char> Played() {
  TempDir dir;
  const std::string path = dir.path + "/game.swr";
  Recorder recorder;
  EXPECT_EQ(recorder.Open(path.c_str()), "");
  uint64_t rules = RulesDigest();
  std::srand(seed);
  System screenless{System::Screenless()};
  Game game(screenless);
  StartGame(game);
  EXPECT_TRUE(recorder.Start(game, seed, rules));
  for (int t = 0; t < playedTicks; ++t) {
    TickInput input;
    input.up = t % 40 < 10;
    input.right = t % 30 < 12;
    input.fire = t % 3 == 0;
    input.fast = t % 50 > 30;
    RunTick(game, input);
    recorder.Tick(game, input);
  }
  EXPECT_TRUE(recorder.Finish(game));
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// What a replay of these bytes says: "" and its ticks, or the refusal.
std::string Replayed(std::vector<unsigned char> bytes, uint32_t* ticks = nullptr) {
  Replay replay;
  std::string refusal = replay.Take(std::move(bytes), "game.swr");
  if (!refusal.empty()) return refusal;
  System screenless{System::Screenless()};
  Game game(screenless);
  refusal = PlayThrough(replay, game);
  if (ticks) *ticks = replay.Ticks();
  return refusal;
}

class RecordingTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { whole = new std::vector<unsigned char>(Played()); }
  static std::vector<unsigned char>* whole;
};
std::vector<unsigned char>* RecordingTest::whole = nullptr;

TEST_F(RecordingTest, EveryCutReplaysUpToItsLastWholeSecond) {
  uint32_t ticks = 0;
  ASSERT_EQ(Replayed(*whole, &ticks), "");
  EXPECT_EQ(ticks, static_cast<uint32_t>(playedTicks));
  for (size_t length = 0; length < whole->size(); ++length) {
    std::vector<unsigned char> cut(whole->begin(), whole->begin() + length);
    ticks = 12345;
    std::string refusal = Replayed(cut, &ticks);
    if (length == 0) {
      EXPECT_EQ(refusal, "game.swr: the file is empty");
    } else if (length < headerBytes) {
      EXPECT_EQ(refusal, "game.swr: its header is cut short") << length << " bytes";
    } else {
      ASSERT_EQ(refusal, "") << length << " bytes";
      // The whole seconds before the cut, and the short last one once whole.
      size_t second = chunkFrame + TickPayload(ticksPerChunk);
      size_t whole_seconds = (length - headerBytes) / second;
      size_t last = headerBytes + whole_seconds * second;
      uint32_t want = static_cast<uint32_t>(whole_seconds * ticksPerChunk);
      if (whole_seconds == playedTicks / ticksPerChunk &&
          length - last >= chunkFrame + TickPayload(playedTicks % ticksPerChunk))
        want = playedTicks;
      EXPECT_EQ(ticks, want) << length << " bytes";
    }
  }
}

TEST_F(RecordingTest, EveryFlippedBitIsRefused) {
  for (size_t at = 0; at < whole->size(); ++at)
    for (int bit = 0; bit < 8; ++bit) {
      std::vector<unsigned char> spoilt = *whole;
      spoilt[at] ^= static_cast<unsigned char>(1 << bit);
      EXPECT_NE(Replayed(spoilt), "") << "bit " << bit << " of byte " << at;
    }
}

TEST_F(RecordingTest, AChangedInputIsNamedAtItsTick) {
  // The first tick, a second's last and first, one inside, the very last.
  for (uint32_t tick : {1u, 90u, 91u, 200u, static_cast<uint32_t>(playedTicks)}) {
    std::vector<unsigned char> changed = *whole;
    size_t chunk =
        headerBytes + (tick - 1) / ticksPerChunk * (chunkFrame + TickPayload(ticksPerChunk));
    changed[chunk + 8 + 6 + tickBytes * ((tick - 1) % ticksPerChunk)] ^= fast;
    SealChunk(changed.data() + chunk);
    std::string refusal = Replayed(changed);
    EXPECT_NE(refusal.find("differs from the recording from tick " + std::to_string(tick) + " on"),
              std::string::npos)
        << refusal;
    EXPECT_NE(refusal.find("enemies are left"), std::string::npos) << refusal;
  }
}

}  // namespace
