// The game's own stand-in for the library's timer thread, which can stand
// still while the game dozes.
#include "Parts.h"
#include "present/Doze.h"

#ifdef SUBWAVE_OWN_PRESENTING

#include <pthread.h>
#include <sys/select.h>

#include <ctime>

#include "Threads.h"

// The library's thread wakes for every tick and simulated retrace, paused or not
// (bench/RESULTS.md); this one runs the same loop and, while the game dozes, stands.
namespace {

pthread_t thread;
bool alive = false;
pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
pthread_cond_t woken = PTHREAD_COND_INITIALIZER;
bool dozing = false;
// The doze's time is handed to the timer when it ends.
bool keep = false;
bool ownTimer = false;

long MicrosecondsBetween(const timespec& a, const timespec& b) {
  return (b.tv_sec - a.tv_sec) * 1000000L + (b.tv_nsec - a.tv_nsec) / 1000;
}

// As the library's thread: sleep for the interval the timer asks for, then
// hand it the time that really went by.
void* Run(void*) {
  timespec old;
  clock_gettime(CLOCK_MONOTONIC, &old);
  long interval = 0x8000;
  while (__atomic_load_n(&alive, __ATOMIC_ACQUIRE)) {
    timeval delay;
    delay.tv_sec = interval / TIMERS_PER_SECOND;
    delay.tv_usec = static_cast<long>(interval / 1.193181) % 1000000L;
    select(0, nullptr, nullptr, nullptr, &delay);
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    interval = static_cast<long>(MicrosecondsBetween(old, now) * (TIMERS_PER_SECOND / 1000000.));
    old = now;
    interval = library::TimerBeat(interval);
    pthread_mutex_lock(&lock);
    bool slept = false;
    bool kept = false;
    while (dozing && alive) {
      kept = keep;
      pthread_cond_wait(&woken, &lock);
      slept = true;
    }
    pthread_mutex_unlock(&lock);
    // Unseen, the dozed time is counted at once, to keep the game on the clock;
    // paused, it is dropped, as the pause drops its ticks, and no burst follows.
    if (slept && kept)
      interval = 0;
    else if (slept)
      clock_gettime(CLOCK_MONOTONIC, &old);
  }
  return nullptr;
}

int Init() {
  __atomic_store_n(&alive, true, __ATOMIC_RELEASE);
  // Every signal goes to the game's main thread, as from the library's thread.
  bool started = StartThread(&thread, nullptr, Run, nullptr);
  if (!started) __atomic_store_n(&alive, false, __ATOMIC_RELEASE);
  return started ? 0 : -1;
}

void Exit() {
  if (!__atomic_load_n(&alive, __ATOMIC_ACQUIRE)) return;
  pthread_mutex_lock(&lock);
  __atomic_store_n(&alive, false, __ATOMIC_RELEASE);
  pthread_cond_broadcast(&woken);
  pthread_mutex_unlock(&lock);
  pthread_join(thread, nullptr);
}

}  // namespace

void TakeOverTimerThread() {
  if (!library::KnownBuild() || !library::RunsBackgroundThread()) return;
  library::InstallTimerThread(Init, Exit);
  ownTimer = true;
}

void DozeLibraryThreads(bool doze, bool keepTime) {
  if (ownTimer) {
    pthread_mutex_lock(&lock);
    dozing = doze;
    keep = keepTime;
    if (!doze) pthread_cond_broadcast(&woken);
    pthread_mutex_unlock(&lock);
  }
  present::DozeThread(doze);
}

void DozeWindowInput(bool doze) { present::MixOnlyThread(doze); }

void NoteSoundStart(bool starting) { present::SoundStarting(starting); }

#else

void TakeOverTimerThread() {}
void DozeLibraryThreads(bool, bool) {}
void DozeWindowInput(bool) {}
void NoteSoundStart(bool) {}

#endif
