// A recorded game played again: a seed and a script of held keys, tick by
// tick, with the state at checkpoints compared with the committed record.
// After a deliberate change to the rules, rewrite the record with
//   SUBWAVE_REPLAY_UPDATE=1 ctest -R replay_test
// and read its diff before committing it.
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "GameFixture.h"
#include "replay/Script.h"

namespace {

// FNV-1a over the enemies' exact positions and flags.
uint64_t EnemyDigest(const Game& game) {
  uint64_t h = 1469598103934665603ull;
  auto mix = [&h](const void* p, size_t n) {
    for (size_t i = 0; i < n; ++i)
      h = (h ^ static_cast<const unsigned char*>(p)[i]) * 1099511628211ull;
  };
  for (const Hobo& e : game.enemies) {
    float x = e.X(), y = e.Y();
    bool alive = e.Exists();
    mix(&x, sizeof x);
    mix(&y, sizeof y);
    mix(&alive, sizeof alive);
  }
  return h;
}

// One checkpoint: floats with nine significant digits (%.9g reads back as the
// same float), the clock with seventeen.
std::string Checkpoint(const Game& game) {
  int alive = 0;
  for (const Hobo& e : game.enemies) alive += e.Exists();
  const Hobo& p = game.player;
  const Bullet& b = game.bullet;
  char line[400];
  std::snprintf(line, sizeof line,
                "t %.17g score %d player %.9g %.9g v %.9g %.9g %s shot %.9g %.9g %s "
                "enemies %d last %.9g digest %016" PRIx64 "%s\n",
                game.gameTime, game.score, p.X(), p.Y(), p.VX(), p.VY(),
                p.Exists() ? "alive" : "gone", b.X(), b.Y(), b.Exists() ? "flying" : "idle", alive,
                game.enemies[subscriberAmt - 1].X(), EnemyDigest(game), game.theEnd ? " END" : "");
  return line;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The first line where two records differ, both versions, for the failure message.
std::string FirstDifference(const std::string& want, const std::string& got) {
  std::istringstream a(want), b(got);
  std::string la, lb;
  for (int n = 1;; ++n) {
    bool moreA = static_cast<bool>(std::getline(a, la));
    bool moreB = static_cast<bool>(std::getline(b, lb));
    if (!moreA && !moreB) return "no difference";
    if (la != lb || moreA != moreB)
      return "line " + std::to_string(n) + "\n  recorded: " + (moreA ? la : "(end)") +
             "\n  replayed: " + (moreB ? lb : "(end)");
  }
}

class ReplayTest : public GameTest {};

TEST_F(ReplayTest, TheRecordedGamePlaysTheSameTickByTick) {
  const std::string dir = SUBWAVE_REPLAY_DIR;
  Script script;
  std::string failure = ReadScript(dir + "/script.txt", &script);
  ASSERT_EQ(failure, "");

  // The game as the program starts it, from the script's seed.
  ShutDown(*game);
  std::srand(script.seed);
  ASSERT_EQ(StartUp(*game), "");

  // Each step's line of the script, then a checkpoint every 25 ticks and at
  // its end: no event of the game (a return takes 50 ticks) goes unseen.
  std::string record =
      "# The replay of script.txt, checkpoint by checkpoint, written by replay_test.cpp.\n"
      "seed " +
      std::to_string(script.seed) + "\n" + Checkpoint(*game);
  int hits = 0, rammings = 0, returns = 0, shots = 0, fastTicks = 0;
  for (const Step& step : script.steps) {
    record += "# " + std::to_string(step.ticks) + step.held + ": " + step.note + "\n";
    ReleaseAllKeys();
    for (int k : step.keys) Hold(k);
    for (int i = 0; i < step.ticks; ++i) {
      int score = game->score;
      bool alive = game->player.Exists(), flying = game->bullet.Exists();
      Ticks(1);
      hits += game->score > score;
      rammings += game->score < score;
      returns += !alive && game->player.Exists();
      shots += !flying && game->bullet.Exists();
      fastTicks += key[KEY_ENTER] != 0;
      if (static_cast<long long>(game->gameTime) % 25 == 0 && i + 1 < step.ticks)
        record += Checkpoint(*game);
    }
    record += Checkpoint(*game);
  }

  const std::string path = dir + "/expected.txt";
  if (std::getenv("SUBWAVE_REPLAY_UPDATE")) {
    std::ofstream(path) << record;
    std::printf("rewrote %s\n", path.c_str());
  } else {
    std::string want = ReadFile(path);
    EXPECT_TRUE(want == record) << "the replay left the record at " << FirstDifference(want, record)
                                << "\n(after a deliberate change: SUBWAVE_REPLAY_UPDATE=1)";
  }

  // The script plays every part of the game, so the record covers them all.
  EXPECT_GT(shots, 0);
  EXPECT_GT(hits, 0);
  EXPECT_GT(rammings, 0);
  EXPECT_GT(returns, 0);
  EXPECT_GT(fastTicks, 0);
  EXPECT_TRUE(game->theEnd);
  std::printf("%d ticks: %d shots, %d hits, %d rammings, %d returns\n",
              static_cast<int>(game->gameTime), shots, hits, rammings, returns);
}

}  // namespace
