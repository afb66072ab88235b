// The game's own stand-in for the library's background thread, which runs the
// X input handler and the sound mixer.
#include "Parts.h"

#ifdef SUBWAVE_OWN_PRESENTING

#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <cerrno>

// The library's thread wakes every 1 ms to run its functions every 10 ms; this
// one sleeps between its 10 ms beats (bench/RESULTS.md, "The background thread").
namespace {

constexpr int maxFunctions = 16;
constexpr long periodNs = 10'000'000;

bg_func functions[maxFunctions];
int functionCount = 0;
pthread_t thread;
pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
pthread_cond_t tick;     // on the monotonic clock: the next beat, or stopping
pthread_cond_t enabled;  // the main thread let the functions run again
int disabled = 0;
bool running = false;

bool Before(const timespec& a, const timespec& b) {
  return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

void* Run(void*) {
  // As the library's thread does: every signal goes to the game's own threads.
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, nullptr);
  timespec next;
  clock_gettime(CLOCK_MONOTONIC, &next);
  pthread_mutex_lock(&lock);
  while (running) {
    present::Advance(next, periodNs);
    while (running && pthread_cond_timedwait(&tick, &lock, &next) != ETIMEDOUT) {
    }
    while (running && disabled > 0) pthread_cond_wait(&enabled, &lock);
    if (!running) break;
    for (int i = 0; i < functionCount; ++i)
      if (functions[i]) functions[i](1);
    // Behind by more than a beat (a stopped process): no burst to catch up.
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    timespec late = next;
    present::Advance(late, periodNs);
    if (Before(late, now)) next = now;
  }
  pthread_mutex_unlock(&lock);
  return nullptr;
}

int Init() {
  pthread_condattr_t attr;
  pthread_condattr_init(&attr);
  pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
  pthread_cond_init(&tick, &attr);
  pthread_condattr_destroy(&attr);
  pthread_cond_init(&enabled, nullptr);
  for (bg_func& f : functions) f = nullptr;
  functionCount = 0;
  disabled = 0;
  running = true;
  if (pthread_create(&thread, nullptr, Run, nullptr) != 0) {
    running = false;
    return -1;
  }
  return 0;
}

void Exit() {
  pthread_mutex_lock(&lock);
  running = false;
  pthread_cond_broadcast(&tick);
  pthread_cond_broadcast(&enabled);
  pthread_mutex_unlock(&lock);
  // Never wait for oneself: an exit started by one of the functions.
  if (pthread_equal(pthread_self(), thread))
    pthread_detach(thread);
  else
    pthread_join(thread, nullptr);
}

void Disable() {
  pthread_mutex_lock(&lock);
  ++disabled;
  pthread_mutex_unlock(&lock);
}

void Enable() {
  pthread_mutex_lock(&lock);
  if (--disabled == 0) pthread_cond_broadcast(&enabled);
  pthread_mutex_unlock(&lock);
}

int Disabled() { return disabled; }

int Register(bg_func f) {
  Disable();
  int i = 0;
  while (i < maxFunctions && functions[i]) ++i;
  int result = -1;
  if (i < maxFunctions) {
    functions[i] = f;
    functionCount = std::max(functionCount, i + 1);
    result = 0;
  }
  Enable();
  return result;
}

int Unregister(bg_func f) {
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

void present::InstallThread() {
  // The library starts its background manager through this table when it
  // starts, and calls nothing of its own thread but through it.
  _bg_man_pthreads.init = Init;
  _bg_man_pthreads.exit = Exit;
  _bg_man_pthreads.register_func = Register;
  _bg_man_pthreads.unregister_func = Unregister;
  _bg_man_pthreads.enable_interrupts = Enable;
  _bg_man_pthreads.disable_interrupts = Disable;
  _bg_man_pthreads.interrupts_disabled = Disabled;
}

#endif
