// The game's own wait for the display's retrace, on a semaphore that the
// library's retrace hook posts.
#include "Parts.h"

#ifdef SUBWAVE_OWN_PRESENTING

#include <semaphore.h>

#include <cerrno>

#include "Threads.h"

// vsync() polls with rest(1), about ten wake-ups a frame; this sleeps until the
// timer thread counts the retrace (bench/RESULTS.md, "The retrace wait").
namespace {

sem_t retraces;
bool retraceHooked = false;

void OnRetrace() { sem_post(&retraces); }

}  // namespace

void present::HookRetrace() {
  if (!retraceHooked) sem_init(&retraces, 0, 0);
  retraceHooked = true;
  retrace_proc = OnRetrace;
}

void present::WaitForHookedRetrace() {
  // Counts left from earlier frames are retraces gone by: vsync() waits for
  // the next one. A timer that stopped counting costs a tenth of a second, on
  // the monotonic clock, which no change of the time of day moves.
  while (sem_trywait(&retraces) == 0) {
  }
  timespec until = MonotonicAfter(100'000'000);
  while (sem_clockwait(&retraces, CLOCK_MONOTONIC, &until) != 0 && errno == EINTR) {
  }
}

#endif
