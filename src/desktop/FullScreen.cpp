// The full screen on the monitor that holds the game's window: asked of a
// window manager that offers EWMH full screen, else the library's own
// full-screen window moved onto that monitor; and the keyboard given back to
// the game's window after every switch.
#include "FullScreen.h"

#include <allegro.h>
#ifdef ALLEGRO_WITH_XWINDOWS
#include <X11/Xatom.h>
#include <xalleg.h>
#endif
#include <time.h>

#include "ModeSwitch.h"

#ifdef ALLEGRO_WITH_XWINDOWS
namespace {

// Long enough for any window manager to act on a request, short enough for a
// player to wait at F5.
constexpr int waitSteps = 100;
constexpr long stepNanoseconds = 10 * 1000 * 1000;

// A loaded window manager may take seconds to make its full screen; one
// seen on another monitor is believed once it stays there for a while.
constexpr int fullscreenSteps = 600;
constexpr int elsewhereSteps = 30;

void Step() {
  timespec t{0, stepNanoseconds};
  nanosleep(&t, nullptr);
}

Atom AtomNamed(const char* name) { return XInternAtom(_xwin.display, name, False); }

// Errors of requests about windows that may be gone (a window manager's that
// has ended) are expected here, not reported.
bool failed = false;
int NoteFailure(Display*, XErrorEvent*) {
  failed = true;
  return 0;
}

// One property of window w as 32-bit items, into out; how many (0 where w has
// none of that type, or is gone).
int ReadList(Window w, Atom property, Atom type, unsigned long* out, int max) {
  Display* d = _xwin.display;
  XSync(d, False);
  failed = false;
  auto* previous = XSetErrorHandler(NoteFailure);
  Atom actualType = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  int got = XGetWindowProperty(d, w, property, 0, max, False, type, &actualType, &format, &count,
                               &after, &data);
  XSync(d, False);
  XSetErrorHandler(previous);
  int n = 0;
  if (got == Success && !failed && data && actualType == type && format == 32) {
    auto* items = reinterpret_cast<unsigned long*>(data);
    for (; n < static_cast<int>(count) && n < max; ++n) out[n] = items[n];
  }
  if (data) XFree(data);
  return n;
}

// The EWMH atoms that a running window manager names as supported. A list
// left behind by one that has ended names a check window that is gone.
int Supported(Atom* out, int max) {
  Display* d = _xwin.display;
  Window root = DefaultRootWindow(d);
  Atom check = AtomNamed("_NET_SUPPORTING_WM_CHECK");
  unsigned long wm = 0, self = 0;
  if (ReadList(root, check, XA_WINDOW, &wm, 1) != 1 ||
      ReadList(static_cast<Window>(wm), check, XA_WINDOW, &self, 1) != 1 || self != wm)
    return 0;
  static unsigned long atoms[512];
  int n = ReadList(root, AtomNamed("_NET_SUPPORTED"), XA_ATOM, atoms, 512);
  int count = 0;
  for (int i = 0; i < n && count < max; ++i) out[count++] = static_cast<Atom>(atoms[i]);
  return count;
}

bool Offers(const Atom* supported, int n, const char* name) {
  Atom a = AtomNamed(name);
  for (int i = 0; i < n; ++i)
    if (supported[i] == a) return true;
  return false;
}

void SendToRoot(Window about, const char* type, long l0, long l1, long l2, long l3, long l4) {
  Display* d = _xwin.display;
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = about;
  e.xclient.message_type = AtomNamed(type);
  e.xclient.format = 32;
  long data[] = {l0, l1, l2, l3, l4};
  for (int i = 0; i < 5; ++i) e.xclient.data.l[i] = data[i];
  XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask,
             &e);
  XFlush(d);
}

// Where window w is on the root window, border excluded.
Area WhereIs(Window w) {
  Display* d = _xwin.display;
  XWindowAttributes a;
  if (w == None || !XGetWindowAttributes(d, w, &a)) return {0, 0, 0, 0};
  int x = 0, y = 0;
  Window child;
  XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &x, &y, &child);
  return {x, y, a.width, a.height};
}

bool Fills(const Area& a, const Area& m) {
  return a.x == m.x && a.y == m.y && a.w == m.w && a.h == m.h;
}

bool IsFullscreenState(Window w) {
  unsigned long states[16];
  int n = ReadList(w, AtomNamed("_NET_WM_STATE"), XA_ATOM, states, 16);
  Atom fullscreen = AtomNamed("_NET_WM_STATE_FULLSCREEN");
  for (int i = 0; i < n; ++i)
    if (states[i] == fullscreen) return true;
  return false;
}

// Waits, the X lock let go between looks, until the managed window is full
// screen and fills the monitor; whether it came to that. A window made full
// screen with its middle off that monitor, in every look for a while, is full
// screen elsewhere: no use waiting longer.
bool WaitFilled(const Area& m, bool* fullscreenElsewhere) {
  int seenElsewhere = 0;
  *fullscreenElsewhere = false;
  for (int i = 0; i < fullscreenSteps && seenElsewhere < elsewhereSteps; ++i) {
    XLOCK();
    bool state = IsFullscreenState(_xwin.wm_window);
    Area at = WhereIs(_xwin.wm_window);
    XUNLOCK();
    if (state && Fills(at, m)) return true;
    int midX = at.x + at.w / 2, midY = at.y + at.h / 2;
    bool off = midX < m.x || midX >= m.x + m.w || midY < m.y || midY >= m.y + m.h;
    seenElsewhere = state && off ? seenElsewhere + 1 : 0;
    *fullscreenElsewhere = seenElsewhere > 0;
    if (seenElsewhere < elsewhereSteps) Step();
  }
  return false;
}

// A manager may refuse its full screen to a window of one fixed size (as the
// library makes it) smaller than the screen: any size up to the monitor's is
// allowed while it is asked. The library puts its fixed size back when it
// sets the window's mode again.
void LetWindowFill(Window w, const Area& m) {
  XSizeHints hints{};
  hints.flags = PMaxSize;
  hints.max_width = m.w;
  hints.max_height = m.h;
  XSetWMNormalHints(_xwin.display, w, &hints);
}

bool Ours(Window w) {
  return w != None && (w == _xwin.window || w == _xwin.wm_window || w == _xwin.fs_window);
}

}  // namespace

bool PlanFullscreen(int w, int h, FullscreenPlan* plan) {
  if (!_xwin.display) return false;
  Area monitors[maxMonitors];
  Atom supported[512];
  XLOCK();
  int count = ReadMonitors(_xwin.display, monitors, maxMonitors);
  Area window = WhereIs(_xwin.fs_window != None ? _xwin.fs_window : _xwin.wm_window);
  int offered = Supported(supported, 512);
  XUNLOCK();
  int index = PickMonitor(monitors, count, window, w, h);
  if (index < 0) return false;
  plan->monitor = monitors[index];
  plan->index = index;
  plan->count = count;
  plan->managed = Offers(supported, offered, "_NET_WM_STATE_FULLSCREEN");
  plan->toldMonitor = Offers(supported, offered, "_NET_WM_FULLSCREEN_MONITORS");
  return true;
}

bool SetLibraryFullscreen(const Area& m) {
  // The library makes its full-screen window at the top-left corner of the
  // screen, at the screen's size in Xlib: made a single pixel there, it
  // covers nothing of another monitor before it is moved onto this one.
  XLOCK();
  Screen* s = DefaultScreenOfDisplay(_xwin.display);
  int screenW = s->width, screenH = s->height;
  s->width = s->height = 1;
  XUNLOCK();
  bool set = SetGfxModeWithin(GFX_AUTODETECT_FULLSCREEN, m.w, m.h);
  XLOCK();
  s->width = screenW;
  s->height = screenH;
  if (set && _xwin.fs_window != None && !is_windowed_mode()) {
    XMoveResizeWindow(_xwin.display, _xwin.fs_window, m.x, m.y, m.w, m.h);
    XMoveWindow(_xwin.display, _xwin.window, 0, 0);
    XWarpPointer(_xwin.display, None, _xwin.window, 0, 0, 0, 0, m.w / 2, m.h / 2);
    XSync(_xwin.display, False);
  }
  XUNLOCK();
  return set;
}

bool AwaitManagedFullscreen(const FullscreenPlan& plan) {
  XLOCK();
  Window w = _xwin.wm_window;
  LetWindowFill(w, plan.monitor);
  if (plan.toldMonitor && plan.count > 1)
    SendToRoot(w, "_NET_WM_FULLSCREEN_MONITORS", plan.index, plan.index, plan.index, plan.index, 1);
  // Asked again now that it is mapped, for a manager that reads the state
  // only on request.
  SendToRoot(w, "_NET_WM_STATE", 1, static_cast<long>(AtomNamed("_NET_WM_STATE_FULLSCREEN")), 0, 1,
             0);
  XUNLOCK();
  bool elsewhere = false;
  if (WaitFilled(plan.monitor, &elsewhere)) return true;
  if (!elsewhere) return false;
  // Full screen on another monitor, from a manager that cannot be told which:
  // out of it, onto the monitor, and in again there.
  XLOCK();
  long fullscreen = static_cast<long>(AtomNamed("_NET_WM_STATE_FULLSCREEN"));
  SendToRoot(w, "_NET_WM_STATE", 0, fullscreen, 0, 1, 0);
  XMoveWindow(_xwin.display, w, plan.monitor.x, plan.monitor.y);
  XSync(_xwin.display, False);
  SendToRoot(w, "_NET_WM_STATE", 1, fullscreen, 0, 1, 0);
  XUNLOCK();
  return WaitFilled(plan.monitor, &elsewhere);
}

void EndManagedFullscreen() {
  if (!_xwin.display) return;
  XLOCK();
  bool kept = _xwin.fs_window == None && IsFullscreenState(_xwin.wm_window);
  if (kept)
    SendToRoot(_xwin.wm_window, "_NET_WM_STATE", 0,
               static_cast<long>(AtomNamed("_NET_WM_STATE_FULLSCREEN")), 0, 1, 0);
  XUNLOCK();
  for (int i = 0; kept && i < waitSteps; ++i) {
    Step();
    XLOCK();
    kept = IsFullscreenState(_xwin.wm_window);
    XUNLOCK();
  }
}

WindowPlace WhereWindowIs() {
  if (!_xwin.display || _xwin.wm_window == None) return {false, 0, 0};
  XLOCK();
  Display* d = _xwin.display;
  // The window manager's frame is the child of the root that holds it.
  Window w = _xwin.wm_window, root = None, parent = None, *children = nullptr;
  unsigned count = 0;
  bool known = true;
  while (known && XQueryTree(d, w, &root, &parent, &children, &count)) {
    if (children) XFree(children);
    if (parent == root || parent == None) break;
    w = parent;
  }
  XWindowAttributes a;
  known = XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable;
  XUNLOCK();
  return {known, a.x, a.y};
}

void PutWindowBack(const WindowPlace& place) {
  if (!place.known || !_xwin.display) return;
  WindowPlace now = WhereWindowIs();
  if (!now.known || (now.x == place.x && now.y == place.y)) return;
  // A move of a managed window places its frame's corner there.
  XLOCK();
  XMoveWindow(_xwin.display, _xwin.wm_window, place.x, place.y);
  XSync(_xwin.display, False);
  XUNLOCK();
}

bool HasKeyboard() {
  if (!_xwin.display) return false;
  XLOCK();
  Window focus = None;
  int revert;
  XGetInputFocus(_xwin.display, &focus, &revert);
  bool has = _xwin.keyboard_grabbed || Ours(focus);
  if (!has && (focus == PointerRoot || focus == DefaultRootWindow(_xwin.display))) {
    // Keys then go to the window under the pointer.
    Window root, child;
    int rx, ry, x = -1, y = -1;
    unsigned mask;
    has = XQueryPointer(_xwin.display, _xwin.window, &root, &child, &rx, &ry, &x, &y, &mask) &&
          x >= 0 && y >= 0 && x < _xwin.window_width && y < _xwin.window_height;
  }
  XUNLOCK();
  return has;
}

void GiveKeyboardBack() {
  if (!_xwin.display) return;
  XLOCK();
  Display* d = _xwin.display;
  // In the library's full screen the keyboard is grabbed; the focus goes to
  // the window in it too, and back to the pointer when that window goes.
  Window target = _xwin.fs_window != None ? _xwin.window : _xwin.wm_window;
  Atom supported[512];
  bool managed = _xwin.fs_window == None &&
                 Offers(supported, Supported(supported, 512), "_NET_ACTIVE_WINDOW");
  if (managed) SendToRoot(target, "_NET_ACTIVE_WINDOW", 1, CurrentTime, 0, 0, 0);
  XUNLOCK();
  for (int i = 0; managed && i < waitSteps; ++i) {
    XLOCK();
    Window focus = None;
    int revert;
    XGetInputFocus(d, &focus, &revert);
    XUNLOCK();
    if (Ours(focus)) return;
    Step();
  }
  // No window manager, or one that did not act: the focus set directly, once
  // the window can take it.
  XLOCK();
  XWindowAttributes a;
  if (XGetWindowAttributes(d, target, &a) && a.map_state == IsViewable) {
    XSetInputFocus(d, target, RevertToPointerRoot, CurrentTime);
    XSync(d, False);
  }
  XUNLOCK();
}

#else

void EndManagedFullscreen() {}
WindowPlace WhereWindowIs() { return {false, 0, 0}; }
void PutWindowBack(const WindowPlace&) {}
bool PlanFullscreen(int, int, FullscreenPlan*) { return false; }
bool SetLibraryFullscreen(const Area&) { return false; }
bool AwaitManagedFullscreen(const FullscreenPlan&) { return false; }
bool HasKeyboard() { return false; }
void GiveKeyboardBack() {}

#endif
