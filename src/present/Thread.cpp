// The game's own stand-in for the library's background thread, which runs the
// X input handler and the sound mixer.
#include "Parts.h"

#ifdef SUBWAVE_OWN_PRESENTING

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "Threads.h"

// The library's thread wakes every 1 ms to run its functions every 10 ms; this
// one sleeps between its 10 ms beats (bench/RESULTS.md, "The background thread").
namespace {

constexpr int maxFunctions = 16;
constexpr long periodNs = 10'000'000;

library::BackgroundFunction functions[maxFunctions];
// Put on the thread while the sound started: the mixer's, not the window's input handler.
bool mixers[maxFunctions];
bool soundStarting = false;
int functionCount = 0;
pthread_t thread;
// Only a thread started and not yet ended is there to stop and to join.
bool started = false;
pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
pthread_cond_t tick;     // on the monotonic clock: the next beat, or stopping
pthread_cond_t enabled;  // the main thread let the functions run again
pthread_cond_t idle;     // the functions of a beat have run
int disabled = 0;
bool running = false;
// The thread is running the functions of a beat, without the lock.
bool calling = false;
// Dozing, the functions run only when the X server has sent something, all the
// input handler is there for; the eventfd ends the wait when the doze ends.
bool dozing = false;
int dozeEnd = -1;
// Unseen with the tune heard, the mixer keeps its beat and the input handler, which asks
// the server a round trip each time, runs only when the server has sent something.
bool mixing = false;

// Whether the caller is the thread itself, for the calls its functions make.
bool OnThread() { return pthread_equal(pthread_self(), thread) != 0; }

// Dozing, without the lock: until the X server sends something (or has sent
// it already, read by an earlier call into Xlib's queue) or the doze ends.
void AwaitInput() {
  Display* display = library::XDisplayUnlocked();
  if (display && XQLength(display) > 0) return;
  pollfd wait[2] = {{dozeEnd, POLLIN, 0}, {display ? ConnectionNumber(display) : -1, POLLIN, 0}};
  while (poll(wait, 2, -1) < 0 && errno == EINTR) {
  }
  std::uint64_t count;
  if (wait[0].revents & POLLIN) {
    ssize_t got = read(dozeEnd, &count, sizeof count);
    (void)got;
  }
}

// Whether the X server has sent something not yet handled; without the lock, as AwaitInput.
bool InputWaiting() {
  Display* display = library::XDisplayUnlocked();
  if (!display) return false;
  if (XQLength(display) > 0) return true;
  pollfd sent{ConnectionNumber(display), POLLIN, 0};
  return poll(&sent, 1, 0) > 0;
}

void* Run(void*) {
  timespec next = MonotonicAfter(0);
  library::BackgroundFunction beat[maxFunctions];
  bool mixer[maxFunctions];
  pthread_mutex_lock(&lock);
  while (running) {
    Advance(next, periodNs);
    while (running && !dozing && pthread_cond_timedwait(&tick, &lock, &next) != ETIMEDOUT) {
    }
    if (running && dozing && dozeEnd >= 0) {
      pthread_mutex_unlock(&lock);
      AwaitInput();
      pthread_mutex_lock(&lock);
      // The beats start again from now, without a burst for the doze.
      clock_gettime(CLOCK_MONOTONIC, &next);
    }
    while (running && disabled > 0) pthread_cond_wait(&enabled, &lock);
    if (!running) break;
    // Without the lock, as the library's exit and input handler may end the thread or
    // change the table; the main thread's Disable waits for them instead.
    int count = functionCount;
    std::copy(functions, functions + count, beat);
    std::copy(mixers, mixers + count, mixer);
    bool onlyMixers = mixing;
    calling = true;
    pthread_mutex_unlock(&lock);
    if (onlyMixers && InputWaiting()) onlyMixers = false;
    for (int i = 0; i < count; ++i)
      if (beat[i] && (mixer[i] || !onlyMixers)) beat[i](1);
    pthread_mutex_lock(&lock);
    calling = false;
    pthread_cond_broadcast(&idle);
    // Behind by more than a beat (a stopped process): no burst to catch up.
    timespec now = MonotonicAfter(0);
    timespec late = next;
    Advance(late, periodNs);
    if (Before(late, now)) next = now;
  }
  pthread_mutex_unlock(&lock);
  return nullptr;
}

void EndDoze() {
  std::uint64_t one = 1;
  if (dozeEnd >= 0) {
    ssize_t put = write(dozeEnd, &one, sizeof one);
    (void)put;
  }
}

int Init() {
  pthread_condattr_t attr;
  pthread_condattr_init(&attr);
  pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
  pthread_cond_init(&tick, &attr);
  pthread_condattr_destroy(&attr);
  pthread_cond_init(&enabled, nullptr);
  pthread_cond_init(&idle, nullptr);
  for (library::BackgroundFunction& f : functions) f = nullptr;
  for (bool& m : mixers) m = false;
  functionCount = 0;
  disabled = 0;
  calling = false;
  dozing = false;
  mixing = false;
  running = true;
  // As from the library's thread, every signal goes to the main thread.
  started = StartThread(&thread, nullptr, Run, nullptr);
  if (!started) running = false;
  return started ? 0 : -1;
}

void Exit() {
  // A start that failed left no thread to stop or to join.
  if (!started) return;
  bool self = OnThread();
  pthread_mutex_lock(&lock);
  running = false;
  started = false;
  pthread_cond_broadcast(&tick);
  pthread_cond_broadcast(&enabled);
  pthread_mutex_unlock(&lock);
  EndDoze();
  // Never wait for oneself: an exit started by one of the functions.
  if (self)
    pthread_detach(thread);
  else
    pthread_join(thread, nullptr);
}

void Disable() {
  pthread_mutex_lock(&lock);
  ++disabled;
  // Once this returns no function runs until Enable, as under the library's
  // thread; but one of them that calls it must not wait for itself.
  if (!OnThread())
    while (calling) pthread_cond_wait(&idle, &lock);
  pthread_mutex_unlock(&lock);
}

void Enable() {
  pthread_mutex_lock(&lock);
  if (--disabled == 0) pthread_cond_broadcast(&enabled);
  pthread_mutex_unlock(&lock);
}

int Disabled() { return disabled; }

int Register(library::BackgroundFunction f) {
  Disable();
  int i = 0;
  while (i < maxFunctions && functions[i]) ++i;
  int result = -1;
  if (i < maxFunctions) {
    functions[i] = f;
    mixers[i] = soundStarting;
    functionCount = std::max(functionCount, i + 1);
    result = 0;
  }
  Enable();
  return result;
}

int Unregister(library::BackgroundFunction f) {
  Disable();
  int result = -1;
  for (int i = 0; i < functionCount; ++i)
    if (functions[i] == f) {
      functions[i] = nullptr;
      result = 0;
      break;
    }
  while (functionCount > 0 && !functions[functionCount - 1]) --functionCount;
  Enable();
  return result;
}

}  // namespace

void present::DozeThread(bool doze) {
  // Made at the first doze, not at the start, where every file may count.
  if (doze && dozeEnd < 0) dozeEnd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  pthread_mutex_lock(&lock);
  bool was = dozing;
  dozing = doze && started && dozeEnd >= 0;
  pthread_cond_broadcast(&tick);
  pthread_mutex_unlock(&lock);
  if (was && !doze) EndDoze();
}

void present::MixOnlyThread(bool only) {
  pthread_mutex_lock(&lock);
  mixing = only;
  pthread_mutex_unlock(&lock);
}

void present::SoundStarting(bool starting) {
  pthread_mutex_lock(&lock);
  soundStarting = starting;
  pthread_mutex_unlock(&lock);
}

void present::InstallThread() {
  // The library starts its background manager through this table when it
  // starts, and calls nothing of its own thread but through it.
  library::InstallBackgroundThread({Init, Exit, Register, Unregister, Enable, Disable, Disabled});
}

#endif
