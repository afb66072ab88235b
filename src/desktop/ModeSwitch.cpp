// The screen-mode switch under a watch: the library's X mode set waits for its
// window's MapNotify with no time limit, holding the X lock.
#include "ModeSwitch.h"

#include <allegro.h>
#ifdef ALLEGRO_WITH_XWINDOWS
#include <pthread.h>
#include <signal.h>
#include <xalleg.h>

#include <cerrno>
#include <ctime>

#include "Desktop.h"
#endif

#ifdef ALLEGRO_WITH_XWINDOWS
namespace {

// Longer than any mapping a desktop takes, short enough for a player to wait.
constexpr long deadlineSeconds = 2;
// How often the watch nudges again once the deadline has passed.
constexpr long nudgeNanoseconds = 100 * 1000 * 1000;

// Plain POSIX objects without destructors: the thread outlives main, and a
// condition variable destroyed at exit under a waiting thread is undefined.
pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
// On the monotonic clock, which no change of the time of day moves.
pthread_cond_t wake;
// Guarded by lock: a switch under way, its deadline, the window it waits
// for (the full-screen window or the managed one), and whether the watch
// had to step in.
bool armed = false;
bool fullscreenSwitch = false;
bool nudged = false;
timespec deadline{};
Display* watchDisplay = nullptr;

timespec Later(timespec t, long seconds, long nanoseconds) {
  t.tv_sec += seconds;
  t.tv_nsec += nanoseconds;
  if (t.tv_nsec >= 1000000000L) {
    t.tv_nsec -= 1000000000L;
    ++t.tv_sec;
  }
  return t;
}

// The library maps the managed window for a windowed mode, or a new
// override-redirect window for full screen, then waits in XMaskEvent for that
// window's MapNotify while it holds the X lock, so the input thread stops as
// well. When the window was already mapped (another program mapped it during
// the switch) or the notice went astray, no MapNotify ever comes and the game
// hangs for good. Past the deadline, the watch sends the window a MapNotify
// of its own over its own connection, which ends the wait; whether the window
// really is on the screen is then asked of the server.
void Nudge(bool fullscreen) {
  Window target =
      __atomic_load_n(fullscreen ? &_xwin.fs_window : &_xwin.wm_window, __ATOMIC_RELAXED);
  if (target == None) return;
  XEvent event{};
  event.xmap.type = MapNotify;
  event.xmap.event = target;
  event.xmap.window = target;
  XSendEvent(watchDisplay, target, False, StructureNotifyMask, &event);
  XFlush(watchDisplay);
}

void* Watch(void*) {
  pthread_mutex_lock(&lock);
  while (true) {
    while (!armed) pthread_cond_wait(&wake, &lock);
    // Until the switch is over or its deadline has passed.
    while (armed && pthread_cond_timedwait(&wake, &lock, &deadline) != ETIMEDOUT) {
    }
    if (!armed) continue;
    // The window waited for was destroyed under the game: no notice can reach
    // a wait on it, which holds the main thread and the X lock for good.
    if (DisplayLost()) EndForLostWindow();
    nudged = true;
    bool fullscreen = fullscreenSwitch;
    pthread_mutex_unlock(&lock);
    Nudge(fullscreen);
    pthread_mutex_lock(&lock);
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    deadline = Later(now, 0, nudgeNanoseconds);
  }
  return nullptr;
}

}  // namespace

void StartModeWatch() {
  if (watchDisplay || !_xwin.display) return;
  watchDisplay = XOpenDisplay(XDisplayString(_xwin.display));
  if (!watchDisplay) return;
  pthread_condattr_t clock;
  pthread_condattr_init(&clock);
  pthread_condattr_setclock(&clock, CLOCK_MONOTONIC);
  pthread_cond_init(&wake, &clock);
  pthread_condattr_destroy(&clock);
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  pthread_attr_setstacksize(&attributes, 64 * 1024);
  // Every signal goes to the game's main thread, as from the library's
  // threads: blocked before the watch starts, so that none lands on it, and
  // two quit signals together cannot be handled at once on two threads.
  sigset_t all, before;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &before);
  pthread_t thread;
  if (pthread_create(&thread, &attributes, Watch, nullptr) != 0) {
    XCloseDisplay(watchDisplay);
    watchDisplay = nullptr;
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  pthread_attr_destroy(&attributes);
}

bool SetGfxModeWithin(int card, int w, int h) {
  if (!watchDisplay) return set_gfx_mode(card, w, h, 0, 0) == 0;
  pthread_mutex_lock(&lock);
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  deadline = Later(now, deadlineSeconds, 0);
  fullscreenSwitch = card == GFX_AUTODETECT_FULLSCREEN || card == GFX_XWINDOWS_FULLSCREEN;
  nudged = false;
  armed = true;
  pthread_cond_signal(&wake);
  pthread_mutex_unlock(&lock);

  bool set = set_gfx_mode(card, w, h, 0, 0) == 0;

  pthread_mutex_lock(&lock);
  armed = false;
  bool watched = nudged;
  pthread_cond_signal(&wake);
  pthread_mutex_unlock(&lock);
  if (!set || !watched) return set;
  // The wait was ended by the watch: the mode counts only if its window is
  // really there.
  XLOCK();
  Window target = is_windowed_mode() ? _xwin.wm_window : _xwin.fs_window;
  XWindowAttributes attributes;
  bool mapped = target != None && XGetWindowAttributes(_xwin.display, target, &attributes) &&
                attributes.map_state != IsUnmapped;
  XUNLOCK();
  return mapped;
}

#else

void StartModeWatch() {}

bool SetGfxModeWithin(int card, int w, int h) { return set_gfx_mode(card, w, h, 0, 0) == 0; }

#endif
