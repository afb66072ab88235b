// The screen-mode switch under a watch: the library's X mode set waits for its
// window's MapNotify with no time limit, holding the X lock.
#include "ModeSwitch.h"

#include <allegro.h>
#ifdef ALLEGRO_WITH_XWINDOWS
#include <pthread.h>

#include <cerrno>
#include <ctime>

#include "Desktop.h"
#include "Threads.h"
#include "present/Library.h"
#endif

#ifdef ALLEGRO_WITH_XWINDOWS
namespace {

// Longer than any mapping a desktop takes, short enough for a player to wait.
constexpr long long deadlineNanoseconds = 2'000'000'000;
// How often the watch nudges again once the deadline has passed.
constexpr long long nudgeNanoseconds = 100'000'000;
// How long a window manager is given to let the window go before it is
// mapped again: managers take 10 to 20 ms, a loaded one far longer.
constexpr long long withdrawNanoseconds = 3'000'000'000;
constexpr long withdrawStepNanoseconds = 5'000'000;

// Plain POSIX objects without destructors: the thread outlives main, and a
// condition variable destroyed at exit under a waiting thread is undefined.
pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
// On the monotonic clock, which no change of the time of day moves.
pthread_cond_t wake;
// Guarded by lock: a switch under way, its number, its deadline, the window
// it waits for (the full-screen window or the managed one), and whether the
// watch had to step in.
bool armed = false;
unsigned long switchNumber = 0;
bool fullscreenSwitch = false;
bool nudged = false;
timespec deadline{};
Display* watchDisplay = nullptr;

// The library maps the managed window for a windowed mode, or a new
// override-redirect window for full screen, then waits in XMaskEvent for that
// window's MapNotify while it holds the X lock, so the input thread stops as
// well. When the window was already mapped (another program mapped it during
// the switch) or the notice went astray, no MapNotify ever comes and the game
// hangs for good. Past the deadline, the watch sends the window a MapNotify
// of its own over its own connection, which ends the wait; whether the window
// really is on the screen is then asked of the server.
void Nudge(bool fullscreen) {
  library::GameWindows own = library::Windows();
  Window target = fullscreen ? own.full : own.managed;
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
    unsigned long nudging = switchNumber;
    pthread_mutex_unlock(&lock);
    Nudge(fullscreen);
    pthread_mutex_lock(&lock);
    // Again soon, unless that switch ended while the nudge was on its way: a
    // later one keeps its own deadline.
    if (armed && switchNumber == nudging) deadline = MonotonicAfter(nudgeNanoseconds);
  }
  return nullptr;
}

// Whether a window manager runs: it redirects the root's children.
bool Managed(Display* d) {
  XWindowAttributes root;
  return XGetWindowAttributes(d, DefaultRootWindow(d), &root) &&
         (root.all_event_masks & SubstructureRedirectMask);
}

// Whether the window manager still holds window w: its WM_STATE is there and
// not Withdrawn.
bool StillManaged(Display* d, Window w) {
  Atom wmState = XInternAtom(d, "WM_STATE", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  bool held = XGetWindowProperty(d, w, wmState, 0, 1, False, wmState, &type, &format, &count,
                                 &after, &data) == Success &&
              type == wmState && format == 32 && count == 1 &&
              reinterpret_cast<long*>(data)[0] != WithdrawnState;
  if (data) XFree(data);
  return held;
}

// The library unmaps its managed window and maps it again at once: a manager
// that has not let the old window go by then leaves the new one unmapped. So
// the window is withdrawn first, as ICCCM asks, and mapped again once the
// manager has let it go, or after a bounded wait; over the watch's own
// connection, so the library's lock stays free.
void WithdrawManagedWindow() {
  Display* d = watchDisplay;
  Window w = library::Windows().managed;
  if (w == None || !Managed(d)) return;
  XWindowAttributes a;
  bool mapped = XGetWindowAttributes(d, w, &a) && a.map_state != IsUnmapped;
  if (!mapped && !StillManaged(d, w)) return;
  XWithdrawWindow(d, w, DefaultScreen(d));
  for (timespec until = MonotonicAfter(withdrawNanoseconds);
       StillManaged(d, w) && Managed(d) && Before(MonotonicAfter(0), until);) {
    timespec step{0, withdrawStepNanoseconds};
    nanosleep(&step, nullptr);
  }
}

}  // namespace

void StartModeWatch() {
  if (watchDisplay || !library::XDisplay()) return;
  watchDisplay = XOpenDisplay(XDisplayString(library::XDisplay()));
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
  pthread_t thread;
  if (!StartThread(&thread, &attributes, Watch, nullptr)) {
    XCloseDisplay(watchDisplay);
    watchDisplay = nullptr;
  }
  pthread_attr_destroy(&attributes);
}

bool SetGfxModeWithin(int card, int w, int h) {
  if (!watchDisplay) return set_gfx_mode(card, w, h, 0, 0) == 0;
  // The deadline for the map starts once the old window is let go.
  WithdrawManagedWindow();
  pthread_mutex_lock(&lock);
  deadline = MonotonicAfter(deadlineNanoseconds);
  ++switchNumber;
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
  library::XLock held;
  library::GameWindows own = library::Windows();
  Window target = is_windowed_mode() ? own.managed : own.full;
  XWindowAttributes attributes;
  return target != None && XGetWindowAttributes(library::XDisplay(), target, &attributes) &&
         attributes.map_state != IsUnmapped;
}

#else

void StartModeWatch() {}

bool SetGfxModeWithin(int card, int w, int h) { return set_gfx_mode(card, w, h, 0, 0) == 0; }

#endif
