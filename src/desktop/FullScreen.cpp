// The full screen on the monitor that holds the game's window: asked of a
// window manager that offers EWMH full screen, else the library's own
// full-screen window moved onto that monitor; and the keyboard given back to
// the game's window after every switch.
#include "FullScreen.h"

#include <allegro.h>
#ifdef ALLEGRO_WITH_XWINDOWS
#include <X11/Xatom.h>
#endif
#include <time.h>

#include "ModeSwitch.h"
#include "present/Library.h"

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
// A manager may fill the monitor, then move the window to a monitor of its
// own choosing: the full screen is believed once it has held for a moment.
constexpr int filledSteps = 10;

void Step() {
  timespec t{0, stepNanoseconds};
  nanosleep(&t, nullptr);
}

Atom AtomNamed(const char* name) { return XInternAtom(library::XDisplay(), name, False); }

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
  Display* d = library::XDisplay();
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
  Display* d = library::XDisplay();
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
  Display* d = library::XDisplay();
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = about;
  e.xclient.message_type = AtomNamed(type);
  e.xclient.format = 32;
  long data[] = {l0, l1, l2, l3, l4};
  for (int i = 0; i < 5; ++i) e.xclient.data.l[i] = data[i];
  XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  XFlush(d);
}

// Where window w is on the root window, border excluded.
Area WhereIs(Window w) {
  Display* d = library::XDisplay();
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

// Asks the window manager to put w in or out of the full screen.
void AskFullscreen(Window w, bool on) {
  SendToRoot(w, "_NET_WM_STATE", on ? 1 : 0,
             static_cast<long>(AtomNamed("_NET_WM_STATE_FULLSCREEN")), 0, 1, 0);
}

// Waits, the X lock let go between looks, until the managed window is full
// screen and fills the monitor; whether it came to that. A full screen that
// stays elsewhere for a while, with its middle off the monitor or at a size
// that is neither the window's nor the monitor's, is the manager's choice.
bool WaitFilled(const Area& m, bool* fullscreenElsewhere) {
  int seenElsewhere = 0, seenFilled = 0;
  *fullscreenElsewhere = false;
  for (int i = 0; i < fullscreenSteps && seenElsewhere < elsewhereSteps; ++i) {
    bool state, resized;
    Area at;
    {
      library::XLock held;
      Window managed = library::Windows().managed;
      state = IsFullscreenState(managed);
      at = WhereIs(managed);
      resized = at.w != library::WindowWidth() || at.h != library::WindowHeight();
    }
    seenFilled = state && Fills(at, m) ? seenFilled + 1 : 0;
    if (seenFilled >= filledSteps) return true;
    int midX = at.x + at.w / 2, midY = at.y + at.h / 2;
    bool off = resized || midX < m.x || midX >= m.x + m.w || midY < m.y || midY >= m.y + m.h;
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
  XSetWMNormalHints(library::XDisplay(), w, &hints);
}

}  // namespace

bool PlanFullscreen(int w, int h, FullscreenPlan* plan) {
  if (!library::XDisplay()) return false;
  Area monitors[maxMonitors];
  Atom supported[512];
  int count, offered;
  Area window;
  {
    library::XLock held;
    count = ReadMonitors(library::XDisplay(), monitors, maxMonitors);
    library::GameWindows own = library::Windows();
    window = WhereIs(own.full != None ? own.full : own.managed);
    offered = Supported(supported, 512);
  }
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
  Screen* s;
  int screenW, screenH;
  {
    library::XLock held;
    s = DefaultScreenOfDisplay(library::XDisplay());
    screenW = s->width;
    screenH = s->height;
    s->width = s->height = 1;
  }
  bool set = SetGfxModeWithin(GFX_AUTODETECT_FULLSCREEN, m.w, m.h);
  library::XLock held;
  s->width = screenW;
  s->height = screenH;
  Display* d = library::XDisplay();
  Window full = library::Windows().full, drawn = library::GameWindow();
  if (set && full != None && !is_windowed_mode()) {
    XMoveResizeWindow(d, full, m.x, m.y, m.w, m.h);
    XMoveWindow(d, drawn, 0, 0);
    XWarpPointer(d, None, drawn, 0, 0, 0, 0, m.w / 2, m.h / 2);
    XSync(d, False);
  }
  return set;
}

bool AwaitManagedFullscreen(const FullscreenPlan& plan) {
  Window w;
  {
    library::XLock held;
    w = library::Windows().managed;
    LetWindowFill(w, plan.monitor);
    if (plan.toldMonitor && plan.count > 1)
      SendToRoot(w, "_NET_WM_FULLSCREEN_MONITORS", plan.index, plan.index, plan.index, plan.index,
                 1);
    // Asked again now that it is mapped, for a manager that reads the state
    // only on request.
    AskFullscreen(w, true);
  }
  bool elsewhere = false;
  if (WaitFilled(plan.monitor, &elsewhere)) return true;
  if (!elsewhere) return false;
  // Full screen on another monitor, from a manager that cannot be told which:
  // out of it, onto the monitor, and in again there.
  {
    library::XLock held;
    AskFullscreen(w, false);
    XMoveWindow(library::XDisplay(), w, plan.monitor.x, plan.monitor.y);
    XSync(library::XDisplay(), False);
    AskFullscreen(w, true);
  }
  return WaitFilled(plan.monitor, &elsewhere);
}

void EndManagedFullscreen() {
  if (!library::XDisplay()) return;
  bool kept;
  {
    library::XLock held;
    library::GameWindows own = library::Windows();
    kept = own.full == None && IsFullscreenState(own.managed);
    if (kept) AskFullscreen(own.managed, false);
  }
  for (int i = 0; kept && i < waitSteps; ++i) {
    Step();
    library::XLock held;
    kept = IsFullscreenState(library::Windows().managed);
  }
}

WindowPlace WhereWindowIs() {
  if (!library::XDisplay() || library::Windows().managed == None) return {false, 0, 0};
  library::XLock held;
  Display* d = library::XDisplay();
  // The window manager's frame is the child of the root that holds it.
  Window w = library::Windows().managed, root = None, parent = None, *children = nullptr;
  unsigned count = 0;
  bool known = true;
  while (known && XQueryTree(d, w, &root, &parent, &children, &count)) {
    if (children) XFree(children);
    if (parent == root || parent == None) break;
    w = parent;
  }
  XWindowAttributes a;
  known = XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable;
  return {known, a.x, a.y};
}

void PutWindowBack(const WindowPlace& place) {
  if (!place.known || !library::XDisplay()) return;
  WindowPlace now = WhereWindowIs();
  if (!now.known || (now.x == place.x && now.y == place.y)) return;
  // A move of a managed window places its frame's corner there.
  library::XLock held;
  XMoveWindow(library::XDisplay(), library::Windows().managed, place.x, place.y);
  XSync(library::XDisplay(), False);
}

bool HasKeyboard() {
  if (!library::XDisplay()) return false;
  library::XLock held;
  Display* d = library::XDisplay();
  Window focus = None;
  int revert;
  XGetInputFocus(d, &focus, &revert);
  bool has = library::KeyboardGrabbed() || library::Windows().Has(focus);
  if (!has && (focus == PointerRoot || focus == DefaultRootWindow(d))) {
    // Keys then go to the window under the pointer.
    Window root, child;
    int rx, ry, x = -1, y = -1;
    unsigned mask;
    has = XQueryPointer(d, library::GameWindow(), &root, &child, &rx, &ry, &x, &y, &mask) &&
          x >= 0 && y >= 0 && x < library::WindowWidth() && y < library::WindowHeight();
  }
  return has;
}

void GiveKeyboardBack() {
  if (!library::XDisplay()) return;
  Display* d;
  Window target;
  bool managed;
  {
    library::XLock held;
    d = library::XDisplay();
    // In the library's full screen the keyboard is grabbed; the focus goes to
    // the window in it too, and back to the pointer when that window goes.
    library::GameWindows own = library::Windows();
    target = own.full != None ? own.drawn : own.managed;
    Atom supported[512];
    managed =
        own.full == None && Offers(supported, Supported(supported, 512), "_NET_ACTIVE_WINDOW");
    if (managed) SendToRoot(target, "_NET_ACTIVE_WINDOW", 1, CurrentTime, 0, 0, 0);
  }
  for (int i = 0; managed && i < waitSteps; ++i) {
    Window focus = None;
    {
      library::XLock held;
      int revert;
      XGetInputFocus(d, &focus, &revert);
    }
    if (library::Windows().Has(focus)) return;
    Step();
  }
  // No window manager, or one that did not act: the focus set directly, once
  // the window can take it.
  library::XLock held;
  XWindowAttributes a;
  if (XGetWindowAttributes(d, target, &a) && a.map_state == IsViewable) {
    XSetInputFocus(d, target, RevertToPointerRoot, CurrentTime);
    XSync(d, False);
  }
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
