// The main loop allocates nothing: every heap call of the process, Allegro's
// and its threads' included, counted and traced over 10,000 passes of a game.
#include <dlfcn.h>
#include <execinfo.h>
#include <malloc.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "GameFixture.h"
#include "Pause.h"
#include "Present.h"
#include "Recording.h"
#include "Sleep.h"
#include "TempDir.h"
// After the test framework, whose names Xlib's macros would spoil.
#include <X11/Xlib.h>

// The C library's own entry points, under the names it exports for wrappers.
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);
}

namespace {

// Each distinct stack that reached the allocator, with its count, kept for
// the report: the thread, the entry point and the callers.
constexpr int depth = 14;
constexpr int maxSites = 64;
struct Site {
  void* frames[depth];
  int frameCount;
  bool mainThread;
  const char* kind;
  long calls;
};

std::atomic<bool> counting{false};
std::atomic_flag sitesLock = ATOMIC_FLAG_INIT;
Site sites[maxSites];
int siteCount = 0;
// Calls past the table's end or past the budget of stack walks, which bounds
// the test's time when something allocates on every frame.
long unrecorded = 0;
constexpr long maxWalks = 1000000;
std::atomic<long> walks{0};
pid_t mainThreadId = 0;
// The stack walk itself may come back through the allocator.
thread_local bool inHook = false;

void Count(const char* kind) {
  if (!counting.load(std::memory_order_relaxed) || inHook) return;
  inHook = true;
  void* frames[depth];
  int n = walks.fetch_add(1) < maxWalks ? backtrace(frames, depth) : 0;
  bool main = static_cast<pid_t>(syscall(SYS_gettid)) == mainThreadId;
  while (sitesLock.test_and_set(std::memory_order_acquire)) {
  }
  int i = n == 0 ? maxSites : 0;
  while (i < siteCount &&
         !(sites[i].kind == kind && sites[i].mainThread == main && sites[i].frameCount == n &&
           std::memcmp(sites[i].frames, frames, n * sizeof(void*)) == 0))
    ++i;
  if (i < siteCount) {
    ++sites[i].calls;
  } else if (n > 0 && siteCount < maxSites) {
    Site& s = sites[siteCount++];
    std::memcpy(s.frames, frames, sizeof frames);
    s.frameCount = n;
    s.mainThread = main;
    s.kind = kind;
    s.calls = 1;
  } else {
    ++unrecorded;
  }
  sitesLock.clear(std::memory_order_release);
  inHook = false;
}

}  // namespace

// Defined in the executable, these take the place of the C library's for
// every shared library too (Allegro, Xlib, libstdc++'s operator new).
extern "C" {
void* malloc(size_t size) {
  Count("malloc");
  return __libc_malloc(size);
}
void* calloc(size_t n, size_t size) {
  Count("calloc");
  return __libc_calloc(n, size);
}
void* realloc(void* p, size_t size) {
  Count("realloc");
  return __libc_realloc(p, size);
}
void free(void* p) {
  if (p) Count("free");
  __libc_free(p);
}
void* memalign(size_t alignment, size_t size) {
  Count("memalign");
  return __libc_memalign(alignment, size);
}
void* aligned_alloc(size_t alignment, size_t size) {
  Count("aligned_alloc");
  return __libc_memalign(alignment, size);
}
int posix_memalign(void** out, size_t alignment, size_t size) {
  Count("posix_memalign");
  void* p = __libc_memalign(alignment, size);
  if (!p) return ENOMEM;
  *out = p;
  return 0;
}
void* valloc(size_t size) {
  Count("valloc");
  return __libc_memalign(sysconf(_SC_PAGESIZE), size);
}
}

namespace {

// Heap calls that client libraries make for their own protocol, whatever the
// game does: shown, not failed. A stack is theirs when it passes through the
// named function, or through any code of the named library.
struct Exempt {
  const char* function;
  const char* library;
  const char* why;
};
const Exempt exempt[] = {
    // Xlib waits for a reply, and libxcb hands each reply over in a buffer of
    // its own that Xlib frees: every XSync, vsync's and the input thread's.
    {"_XReply", nullptr, "X round trips"},
    // Where ALSA plays through a PulseAudio server: the client library
    // exchanging timing updates with it on its own thread.
    {nullptr, "/libpulse", "the PulseAudio client"},
};
constexpr int ours = sizeof exempt / sizeof exempt[0];

bool Matches(const Site& site, const Exempt& e) {
  for (int f = 0; f < site.frameCount; ++f) {
    Dl_info info;
    if (!dladdr(site.frames[f], &info)) continue;
    if (e.function && info.dli_sname && std::strcmp(info.dli_sname, e.function) == 0) return true;
    if (e.library && info.dli_fname && std::strstr(info.dli_fname, e.library)) return true;
  }
  return false;
}

// Which exemption a stack falls under, or ours when none.
int Kind(const Site& site) {
  for (int k = 0; k < ours; ++k)
    if (Matches(site, exempt[k])) return k;
  return ours;
}

long Calls(int kind, bool mainThread) {
  long n = 0;
  for (int i = 0; i < siteCount; ++i)
    if (Kind(sites[i]) == kind && sites[i].mainThread == mainThread) n += sites[i].calls;
  return n;
}

// The stacks of one kind with their counts, symbolised now that counting is off.
std::string Report(int kind) {
  std::string out = std::to_string(Calls(kind, true)) + " on the main thread, " +
                    std::to_string(Calls(kind, false)) + " on others:";
  for (int i = 0; i < siteCount; ++i) {
    const Site& site = sites[i];
    if (Kind(site) != kind) continue;
    out += "\n" + std::to_string(site.calls) + " x " + site.kind +
           (site.mainThread ? " on the main thread:" : " on another thread:");
    char** names = backtrace_symbols(site.frames, site.frameCount);
    // Frames 0 and 1 are the counting and the allocator's entry.
    for (int f = 2; names && f < site.frameCount; ++f) out += std::string("\n    ") + names[f];
    std::free(names);
  }
  return out;
}

// Counting starts afresh for each test.
void ForgetSites() {
  siteCount = 0;
  unrecorded = 0;
  walks = 0;
}

class AllocTest : public GameTest {};

TEST_F(AllocTest, TenThousandPassesOfPlayAllocateNothing) {
  ForgetSites();
  mainThreadId = static_cast<pid_t>(syscall(SYS_gettid));
  // The stack walker loads its library on first use: before counting starts.
  void* warm[depth];
  backtrace(warm, depth);

  auto retraces = std::make_unique<FastRetraces>();

  // What happened, to show that the passes played everything there is.
  int shots = 0, hits = 0, rammings = 0, returns = 0, steeredTicks = 0, fastTicks = 0;
  int idlePasses = 0;
  bool ended = false;

  // ALLOC_TEST_FULL_SCREEN set: the passes are played in F5's full screen.
  bool full = std::getenv("ALLOC_TEST_FULL_SCREEN") != nullptr;
  if (full) {
    ASSERT_TRUE(game->system.ToggleFullscreen());
  }
  char parts[64];
  DescribePresentParts(PresentPartsInUse(), parts, sizeof parts);
  std::printf("presenting by the game: %s\n", parts);

  constexpr int passes = 10000;
  counting = true;
  for (int pass = 0; pass < passes; ++pass) {
    // A 400-pass round: fire and climb, stop firing and sink into the wave,
    // drift without keys, then let it fly past; after 2,400 passes Enter
    // stays down, so the wave ends and the end screen is drawn.
    int phase = pass % 400;
    ReleaseAllKeys();
    if (phase < 150) {
      Hold(KEY_SPACE);
      if (phase < 30) Hold(KEY_UP);
    } else if (phase < 250) {
      if (phase < 170) Hold(KEY_DOWN);
      if (phase >= 200 && phase < 215) Hold(KEY_RIGHT);
    } else if (phase >= 350 || pass >= 2400) {
      Hold(KEY_ENTER);
      if (phase % 50 < 25) Hold(KEY_RCONTROL);
    }
    if (pass >= 2400) Hold(KEY_ENTER);
    if (phase >= 300 && phase < 310) Hold(KEY_A);

    // Mostly one tick due, now and then two, and every 97th pass none.
    int due = pass % 97 == 0 ? 0 : 1 + (pass % 5 == 0);
    idlePasses += due == 0;
    counter = due;

    int score = game->score;
    bool alive = game->player.Exists(), shotInFlight = game->bullet.Exists();
    RunPass(*game);
    hits += game->score > score;
    rammings += game->score < score;
    returns += !alive && game->player.Exists();
    shots += !shotInFlight && game->bullet.Exists();
    steeredTicks += due && (key[KEY_UP] || key[KEY_DOWN] || key[KEY_RIGHT] || key[KEY_A]);
    fastTicks += due && key[KEY_ENTER];
    ended = ended || game->theEnd;
  }
  counting = false;
  retraces.reset();
  if (full) game->system.ToggleFullscreen();

  EXPECT_EQ(Calls(ours, true) + Calls(ours, false) + unrecorded, 0)
      << "heap calls while the loop ran (and " << unrecorded << " not traced): " << Report(ours);
  for (int k = 0; k < ours; ++k)
    if (Calls(k, true) + Calls(k, false) > 0)
      std::printf("%s, over %d passes: %s\n", exempt[k].why, passes, Report(k).c_str());

  // The passes did play the game.
  EXPECT_FALSE(game->quit);
  EXPECT_GT(shots, 0);
  EXPECT_GT(hits, 0);
  EXPECT_GT(rammings, 0);
  EXPECT_GT(returns, 0);
  EXPECT_GT(steeredTicks, 0);
  EXPECT_GT(fastTicks, 0);
  EXPECT_GT(idlePasses, 0);
  EXPECT_TRUE(ended);
  std::printf("sound: %s, music: %s; shots %d, hits %d, rammings %d, returns %d\n",
              digi_driver->ascii_name, midi_driver->ascii_name, shots, hits, rammings, returns);
}

// Pausing, paused passes and going on allocate nothing either: the music
// paused and resumed, the counts dropped, the frame drawn with its caption.
TEST_F(AllocTest, PausingAndPausedPassesAllocateNothing) {
  ForgetSites();
  mainThreadId = static_cast<pid_t>(syscall(SYS_gettid));
  void* warm[depth];
  backtrace(warm, depth);
  InstallPauseRequests();
  auto retraces = std::make_unique<FastRetraces>();
  Pause pause;

  // Rounds of 100 passes: 40 of play, P for two, paused with counts coming
  // in, P again for two.
  int pausedPasses = 0, pauses = 0;
  counting = true;
  for (int pass = 0; pass < 2000; ++pass) {
    int phase = pass % 100;
    Set(KEY_P, (phase >= 40 && phase < 42) || (phase >= 90 && phase < 92));
    Set(KEY_SPACE, phase < 30);
    counter = 1 + (pass % 3 == 0);
    bool was = pause.on;
    PlayPass(*game, pause);
    pauses += pause.on && !was;
    pausedPasses += pause.on;
  }
  counting = false;
  retraces.reset();

  EXPECT_EQ(Calls(ours, true) + Calls(ours, false) + unrecorded, 0)
      << "heap calls while pausing and paused (and " << unrecorded
      << " not traced): " << Report(ours);
  EXPECT_EQ(pauses, 20);
  EXPECT_GT(pausedPasses, 900);
  EXPECT_GT(game->gameTime, 700);
  std::printf("music: %s; %d pauses, %d paused passes\n", midi_driver->ascii_name, pauses,
              pausedPasses);
}

// Passes that nobody sees allocate nothing either: the ticks alone, and the
// doze after each, the timer standing and handed the dozed time at its end.
TEST_F(AllocTest, UnseenPassesAndTheirDozesAllocateNothing) {
  ForgetSites();
  mainThreadId = static_cast<pid_t>(syscall(SYS_gettid));
  void* warm[depth];
  backtrace(warm, depth);
  InstallPauseRequests();
  // Covered whole by a window that takes no focus, on a connection of the test's own.
  Display* d = XOpenDisplay(nullptr);
  ASSERT_NE(d, nullptr);
  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;
  Window cover = XCreateWindow(d, DefaultRootWindow(d), 0, 0, DisplayWidth(d, DefaultScreen(d)),
                               DisplayHeight(d, DefaultScreen(d)), 0, CopyFromParent, InputOutput,
                               CopyFromParent, CWOverrideRedirect, &attributes);
  XMapRaised(d, cover);
  XSync(d, False);
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!ReadWindowState().covered && std::chrono::steady_clock::now() < end) rest(10);
  ASSERT_TRUE(ReadWindowState().covered);
  Pause pause;

  int unseen = 0;
  counting = true;
  for (int pass = 0; pass < 300; ++pass) {
    counter = 1 + pass % 2;
    PlayPass(*game, pause);
    unseen += pause.unseen;
    DozeUnseen(0.002);
  }
  counting = false;
  XDestroyWindow(d, cover);
  XCloseDisplay(d);

  EXPECT_EQ(Calls(ours, true) + Calls(ours, false) + unrecorded, 0)
      << "heap calls in unseen passes (and " << unrecorded << " not traced): " << Report(ours);
  EXPECT_EQ(unseen, 300);
  EXPECT_GE(game->gameTime, 450);
}

// Recording a game and replaying it allocate nothing either: the writer's
// and the reader's buffers are made before the loop, and the replay's
// summary at its end goes out by write(2).
TEST_F(AllocTest, RecordingAndReplayingAllocateNothing) {
  mainThreadId = static_cast<pid_t>(syscall(SYS_gettid));
  void* warm[depth];
  backtrace(warm, depth);
  TempDir dir;
  const std::string path = dir.path + "/game.swr";
  auto retraces = std::make_unique<FastRetraces>();
  int score[2] = {0, 0};
  double ticks[2] = {0, 0};
  for (int round = 0; round < 2; ++round) {
    // Recorded, then replayed with the keys left up: the steering is the file's.
    unsigned seed = 4321;
    ASSERT_EQ(round == 0 ? PrepareRecording(path.c_str(), nullptr, false, &seed)
                         : PrepareRecording(nullptr, path.c_str(), false, &seed),
              -1);
    // A fresh game, as the program starts one.
    ShutDown(*game);
    game = std::make_unique<Game>(*system);
    std::srand(seed);
    ASSERT_EQ(StartUp(*game), "");
    ASSERT_EQ(StartRecording(*game, seed), "");
    ForgetSites();
    counting = true;
    for (int pass = 0; pass < 2000; ++pass) {
      int phase = pass % 200;
      ReleaseAllKeys();
      if (round == 0) {
        if (phase < 60) Hold(KEY_SPACE);
        if (phase >= 60 && phase < 80) Hold(KEY_UP);
        if (phase >= 150) Hold(KEY_ENTER);
      }
      counter = round == 0 ? 1 + (pass % 5 == 0) : 2;
      RunPass(*game);
    }
    counting = false;
    EXPECT_EQ(Calls(ours, true) + Calls(ours, false) + unrecorded, 0)
        << (round ? "replaying" : "recording") << ": heap calls while the loop ran (and "
        << unrecorded << " not traced): " << Report(ours);
    EXPECT_EQ(FinishRecording(*game), 0);
    score[round] = game->score;
    ticks[round] = game->gameTime;
  }
  retraces.reset();
  unsigned seed = 0;
  PrepareRecording(nullptr, nullptr, false, &seed);
  // The replay ran its 2,400 ticks and then stood, as the game it replays.
  EXPECT_EQ(ticks[0], 2400);
  EXPECT_EQ(ticks[1], ticks[0]);
  EXPECT_EQ(score[1], score[0]);
}

}  // namespace
