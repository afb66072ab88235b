// The game's own threads: started with every signal blocked, and their
// deadlines on the monotonic clock.
#include "Threads.h"

#include <signal.h>

bool StartThread(pthread_t* thread, const pthread_attr_t* attributes, void* (*run)(void*),
                 void* argument) {
  // A new thread takes its creator's mask, so none lands on it before it could block them, and
  // two quit signals are never handled at once on two threads.
  sigset_t all, before;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &before);
  bool started = pthread_create(thread, attributes, run, argument) == 0;
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return started;
}

timespec MonotonicAfter(long long ns) {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  Advance(t, ns);
  return t;
}

void Advance(timespec& t, long long ns) {
  long long total = t.tv_nsec + ns;
  t.tv_sec += static_cast<time_t>(total / 1'000'000'000);
  t.tv_nsec = static_cast<long>(total % 1'000'000'000);
}

bool Before(const timespec& a, const timespec& b) {
  return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}
