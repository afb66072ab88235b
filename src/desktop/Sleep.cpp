// The window's own state as the desktop shows it, heard on a connection of the
// game's own, and the main loop's doze while nobody plays.
#include "Sleep.h"

#include <allegro.h>
#ifdef ALLEGRO_WITH_XWINDOWS
#include <X11/Xatom.h>
#endif
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>

#include "Gamepad.h"
#include "present/Doze.h"
#include "present/Library.h"

namespace {

// Written by signal handlers and the library's threads, read by the doze.
int wakePipe[2] = {-1, -1};

bool hiddenRequest = false;
WindowState state{false, false};

void Drain() {
  char bytes[64];
  while (read(wakePipe[0], bytes, sizeof bytes) > 0) {
  }
}

#ifdef ALLEGRO_WITH_XWINDOWS
// The game's own connection: the library's input handler takes every event of
// its own, and none of these is one it selects.
Display* watch = nullptr;
Atom wmState, netWmState, netWmStateHidden, netWmDesktop, netCurrentDesktop, netWmCheck;
// A notice came since the state was last worked out.
bool noticed = true;
// The window the game draws in, and whether the last word on it was that
// other windows cover it whole.
Window drawing = None;
bool coveredWhole = false;

// The first 32-bit item of a window's property, or `otherwise`.
long FirstItem(Window w, Atom property, Atom type, long otherwise) {
  Atom got;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  long item = otherwise;
  if (XGetWindowProperty(watch, w, property, 0, 1, False, type, &got, &format, &count, &after,
                         &data) == Success &&
      data && format == 32 && count >= 1)
    item = reinterpret_cast<long*>(data)[0];
  if (data) XFree(data);
  return item;
}

bool HasState(Window w, Atom wanted) {
  Atom got;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  bool has = false;
  if (XGetWindowProperty(watch, w, netWmState, 0, 64, False, XA_ATOM, &got, &format, &count, &after,
                         &data) == Success &&
      data && format == 32)
    for (unsigned long i = 0; i < count; ++i)
      has = has || static_cast<Atom>(reinterpret_cast<long*>(data)[i]) == wanted;
  if (data) XFree(data);
  return has;
}

// Asked of the server only after a notice; a manager unmaps the windows of desktops not shown.
bool Hidden() {
  bool windowed = is_windowed_mode();
  library::GameWindows own = library::Windows();
  Window top = windowed ? own.managed : own.full;
  if (top == None) return false;
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(watch, top, &attributes)) return false;
  if (attributes.map_state != IsViewable) return true;
  if (!windowed) return false;
  // ICCCM's IconicState.
  if (FirstItem(top, wmState, wmState, 1) == 3) return true;
  if (HasState(top, netWmStateHidden)) return true;
  long desktop = FirstItem(top, netWmDesktop, XA_CARDINAL, -1);
  long shown = FirstItem(DefaultRootWindow(watch), netCurrentDesktop, XA_CARDINAL, -1);
  // 0xFFFFFFFF: on every desktop.
  return desktop >= 0 && shown >= 0 && desktop != 0xFFFFFFFFL && desktop != shown;
}

// Takes in the notices the server has sent, without waiting for any.
void TakeNotices() {
  pollfd ready{ConnectionNumber(watch), POLLIN, 0};
  if (XQLength(watch) == 0 && poll(&ready, 1, 0) <= 0) return;
  while (XPending(watch) > 0) {
    XEvent event;
    XNextEvent(watch, &event);
    if (event.type == VisibilityNotify && event.xvisibility.window == drawing)
      coveredWhole = event.xvisibility.state == VisibilityFullyObscured;
    noticed = true;
  }
}
#endif

}  // namespace

void StartWindowWatch() {
  if (wakePipe[0] < 0 && pipe2(wakePipe, O_NONBLOCK | O_CLOEXEC) != 0) wakePipe[0] = -1;
#ifdef ALLEGRO_WITH_XWINDOWS
  if (watch || !library::XDisplay()) return;
  watch = XOpenDisplay(XDisplayString(library::XDisplay()));
  if (!watch) return;
  wmState = XInternAtom(watch, "WM_STATE", False);
  netWmState = XInternAtom(watch, "_NET_WM_STATE", False);
  netWmStateHidden = XInternAtom(watch, "_NET_WM_STATE_HIDDEN", False);
  netWmDesktop = XInternAtom(watch, "_NET_WM_DESKTOP", False);
  netCurrentDesktop = XInternAtom(watch, "_NET_CURRENT_DESKTOP", False);
  netWmCheck = XInternAtom(watch, "_NET_SUPPORTING_WM_CHECK", False);
  XSelectInput(watch, DefaultRootWindow(watch), PropertyChangeMask);
  XFlush(watch);
#endif
}

void WatchWindows() {
#ifdef ALLEGRO_WITH_XWINDOWS
  if (!watch) return;
  library::GameWindows own;
  {
    library::XLock held;
    own = library::Windows();
  }
  Window managed = own.managed, full = own.full;
  drawing = own.drawn;
  if (managed != None) XSelectInput(watch, managed, StructureNotifyMask | PropertyChangeMask);
  if (full != None) XSelectInput(watch, full, StructureNotifyMask);
  if (drawing != None) XSelectInput(watch, drawing, VisibilityChangeMask);
  XFlush(watch);
  // A new screen is seen whole until the server says otherwise.
  coveredWhole = false;
  noticed = true;
#endif
}

void WakeMainLoop() {
  if (wakePipe[1] < 0) return;
  char one = 1;
  ssize_t put = write(wakePipe[1], &one, 1);
  (void)put;
}

WindowState ReadWindowState() {
#ifdef ALLEGRO_WITH_XWINDOWS
  if (!watch) return state;
  TakeNotices();
  if (noticed) {
    noticed = false;
    bool was = state.hidden;
    state.hidden = Hidden();
    if (state.hidden && !was) hiddenRequest = true;
  }
  state.covered = coveredWhole;
#endif
  return state;
}

bool WindowManagerRuns() {
#ifdef ALLEGRO_WITH_XWINDOWS
  if (!watch) return false;
  // A manager that has ended leaves its property naming a window that is gone;
  // an error on this connection is the game's own X handler's to pass over.
  Window check =
      static_cast<Window>(FirstItem(DefaultRootWindow(watch), netWmCheck, XA_WINDOW, None));
  XWindowAttributes attributes;
  return check != None && XGetWindowAttributes(watch, check, &attributes);
#else
  return false;
#endif
}

bool WindowHiddenSinceAsked() {
  bool asked = hiddenRequest;
  hiddenRequest = false;
  return asked;
}

// The paused tune's notes die away through the mixer on the background thread, which stops
// only once they are silent, or they would be heard in pieces at every key.
constexpr double notesDieAway = 1.5;

namespace {

// Until a key, a quit request, a notice about the window, a focus change, a
// signal or the pad, or until `seconds` have gone by.
void Await(double seconds) {
  if (wakePipe[0] < 0) {
    rest(static_cast<unsigned>(std::ceil(seconds * 1000)));
    return;
  }
  // The pad's own events wake it too (Start goes on); without a pad, the
  // next look for one bounds the sleep.
  pollfd wait[3] = {{wakePipe[0], POLLIN, 0}, {-1, POLLIN, 0}, {GamepadDescriptor(), POLLIN, 0}};
  int padLook = PadWaitMilliseconds();
  if (padLook >= 0) seconds = std::min(seconds, padLook / 1000.0);
  bool queued = false;
#ifdef ALLEGRO_WITH_XWINDOWS
  if (watch) {
    wait[1].fd = ConnectionNumber(watch);
    queued = XQLength(watch) > 0;
  }
#endif
  if (!queued)
    // Rounded up: a wait under 1 ms taken as none would spin pass after pass
    // until a report is due.
    while (poll(wait, 3, static_cast<int>(std::ceil(seconds * 1000))) < 0 && errno == EINTR) {
    }
  Drain();
}

}  // namespace

void Doze(double seconds, double idle) {
  bool deep = idle >= notesDieAway;
  if (!deep) seconds = std::min(seconds, notesDieAway - idle);
  if (deep) DozeLibraryThreads(true, false);
  Await(seconds);
  if (deep) DozeLibraryThreads(false, false);
}

void DozeUnseen(double seconds) {
  // A tune that is heard needs its timer and the mixer on time: only the window's input dozes.
  bool heard = digi_driver && digi_driver->id != DIGI_NONE;
  auto doze = [heard](bool on) { heard ? DozeWindowInput(on) : DozeLibraryThreads(on, true); };
  doze(true);
  Await(seconds);
  doze(false);
}
