// Loaded into the game with LD_PRELOAD: its first reaping of a child starts
// half a second late, so the child's zombie stays that long for a test to see
// and act on before the game goes on.
#include <dlfcn.h>
#include <sys/wait.h>
#include <time.h>

#include <atomic>

namespace {
std::atomic_flag reaped = ATOMIC_FLAG_INIT;
}

extern "C" pid_t waitpid(pid_t pid, int* status, int options) {
  using Real = pid_t (*)(pid_t, int*, int);
  static Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "waitpid"));
  if (!reaped.test_and_set()) {
    timespec late{0, 500000000};
    while (nanosleep(&late, &late) != 0) {
    }
  }
  return real(pid, status, options);
}
