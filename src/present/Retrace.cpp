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
  // Counts left over are retraces gone by: vsync() waits for the next. A stopped timer
  // costs a tenth of a second, on a clock the time of day does not move.
  while (sem_trywait(&retraces) == 0) {
  }
  timespec until = MonotonicAfter(100'000'000);
  while (sem_clockwait(&retraces, CLOCK_MONOTONIC, &until) != 0 && errno == EINTR) {
  }
}

#endif
