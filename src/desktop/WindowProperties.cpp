// The properties the desktop reads off the game's windows, the ping it sends
// them, and the notice that one of them was destroyed under the game.
#include "WindowProperties.h"

#include <allegro.h>
#ifdef ALLEGRO_WITH_XWINDOWS
#include <X11/Xatom.h>
#include <xalleg.h>
#endif
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdint>
#include <vector>

#include "AssetCheck.h"
#include "Desktop.h"
#include "Icon.h"

#ifdef ALLEGRO_WITH_XWINDOWS
// Xlib's interface for extensions, for its hook on events as they are read;
// last, as it defines min and max.
#include <X11/Xlibint.h>
#undef min
#undef max
#endif

#ifdef ALLEGRO_WITH_XWINDOWS

// The library's X icon, which it puts on its window whenever it resets it.
extern "C" void* allegro_icon;

namespace {

constexpr int iconSizes[] = {SUBWAVE_ICON_SIZES};

enum AtomName {
  wmProtocols,
  wmDeleteWindow,
  netWmPing,
  netWmName,
  utf8String,
  netWmPid,
  netWmIcon,
  netWmState,
  netWmStateFullscreen,
  atomCount
};
const char* atomNames[atomCount] = {
    "WM_PROTOCOLS",  "WM_DELETE_WINDOW", "_NET_WM_PING",  "_NET_WM_NAME",
    "UTF8_STRING",   "_NET_WM_PID",      "_NET_WM_ICON",  "_NET_WM_STATE",
    "_NET_WM_STATE_FULLSCREEN"};
Atom atoms[atomCount];
bool atomsKnown = false;

void (*libraryDefaults)() = nullptr;
// _NET_WM_ICON's value: for each size its width, its height and its pixels
// as ARGB, one to an Xlib long.
std::vector<unsigned long> icon;
// Whether the managed window asks for the full screen when next mapped, and
// where it stands then.
bool fullscreenAsked = false;
int askedX = 0, askedY = 0;

// The last ping waiting for its answer, written as Xlib reads it and read by
// the main thread, both under the library's X lock.
std::atomic<bool> pinged{false};
XClientMessageEvent ping{};

// Under the library's X lock, as every call here is.
void KnowAtoms() {
  if (atomsKnown) return;
  atomsKnown = XInternAtoms(_xwin.display, const_cast<char**>(atomNames), atomCount, False, atoms);
}

// Who the window is: the same on the managed and on the full-screen window.
void SetIdentity(Window w) {
  Display* d = _xwin.display;
  static const char name[] = "Subwave";
  XChangeProperty(d, w, atoms[netWmName], atoms[utf8String], 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(name), sizeof name - 1);
  unsigned long pid = static_cast<unsigned long>(getpid());
  XChangeProperty(d, w, atoms[netWmPid], XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&pid), 1);
  // The process id means something only on its own machine.
  char host[HOST_NAME_MAX + 1] = {};
  if (gethostname(host, sizeof host - 1) == 0) {
    XTextProperty machine;
    char* list[] = {host};
    if (XStringListToTextProperty(list, 1, &machine)) {
      XSetWMClientMachine(d, w, &machine);
      XFree(machine.value);
    }
  }
  if (!icon.empty())
    XChangeProperty(d, w, atoms[netWmIcon], XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(icon.data()), static_cast<int>(icon.size()));
}

bool IsOwnWindow(Window w) {
  return w != None && (w == _xwin.window || w == _xwin.wm_window || w == _xwin.fs_window);
}

// Every event is seen here as Xlib reads it, whichever thread reads it and
// whoever takes it from the queue after: a desktop's ping, and the
// destruction of one of the game's windows while it is still in use (the
// library's own end of a full-screen window comes after it forgets it).
using WireToEvent = Bool (*)(Display*, XEvent*, xEvent*);
WireToEvent libraryDestroyWire = nullptr;
WireToEvent libraryClientWire = nullptr;

Bool OnDestroyWire(Display* d, XEvent* e, xEvent* wire) {
  Bool made = libraryDestroyWire(d, e, wire);
  if (made && IsOwnWindow(e->xdestroywindow.window)) NoteWindowLost();
  return made;
}

Bool OnClientWire(Display* d, XEvent* e, xEvent* wire) {
  Bool made = libraryClientWire(d, e, wire);
  if (made && atomsKnown && e->xclient.message_type == atoms[wmProtocols] &&
      static_cast<Atom>(e->xclient.data.l[0]) == atoms[netWmPing]) {
    ping = e->xclient;
    pinged.store(true);
  }
  return made;
}

void WatchEvents() {
  if (libraryDestroyWire) return;
  libraryDestroyWire = XESetWireToEvent(_xwin.display, DestroyNotify, OnDestroyWire);
  libraryClientWire = XESetWireToEvent(_xwin.display, ClientMessage, OnClientWire);
}

// The library resets its managed window when it makes it and after every mode
// (its title, class and hints, its icon among them); the game's own go on
// after, while the window is unmapped, so the desktop sees them from the
// moment it maps.
void Defaults() {
  if (libraryDefaults) libraryDefaults();
  Window w = _xwin.wm_window;
  if (!_xwin.display || w == None) return;
  KnowAtoms();
  if (!atomsKnown) return;
  WatchEvents();
  Display* d = _xwin.display;
  Atom protocols[] = {atoms[wmDeleteWindow], atoms[netWmPing]};
  XSetWMProtocols(d, w, protocols, 2);
  SetIdentity(w);
  // A window manager reads the state asked for when the window is mapped.
  if (fullscreenAsked) {
    XChangeProperty(d, w, atoms[netWmState], XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&atoms[netWmStateFullscreen]), 1);
    XMoveWindow(d, w, askedX, askedY);
  } else {
    XDeleteProperty(d, w, atoms[netWmState]);
  }
}


}  // namespace

void PrepareWindowProperties() {
  // The game has an icon of its own; the library's is never shown.
  allegro_icon = nullptr;
  if (!libraryDefaults) libraryDefaults = _xwin_window_defaultor;
  _xwin_window_defaultor = Defaults;
}

bool SetWindowIcon(const char* file) {
  // The picture's own colours, as the menu entry's icons are drawn from them.
  int conversion = get_color_conversion();
  set_color_conversion(COLORCONV_NONE);
  BITMAP* ship = nullptr;
  bool read = LoadBitmapFile(file, &ship).empty();
  set_color_conversion(conversion);
  if (!read) return false;
  icon.clear();
  for (int size : iconSizes) {
    std::vector<std::uint8_t> rgba = DrawShipIcon(ship, size);
    icon.push_back(static_cast<unsigned long>(size));
    icon.push_back(static_cast<unsigned long>(size));
    for (std::size_t i = 0; i < rgba.size(); i += 4)
      icon.push_back(static_cast<unsigned long>(rgba[i + 3]) << 24 |
                     static_cast<unsigned long>(rgba[i]) << 16 |
                     static_cast<unsigned long>(rgba[i + 1]) << 8 | rgba[i + 2]);
  }
  destroy_bitmap(ship);
  XLOCK();
  if (_xwin.display && _xwin.wm_window != None && atomsKnown) {
    SetIdentity(_xwin.wm_window);
    XFlush(_xwin.display);
  }
  XUNLOCK();
  return true;
}

void NameFullscreenWindow() {
  XLOCK();
  Window w = _xwin.fs_window;
  if (_xwin.display && w != None && atomsKnown) {
    XStoreName(_xwin.display, w, _xwin.window_title);
    XClassHint hint;
    hint.res_name = _xwin.application_name;
    hint.res_class = _xwin.application_class;
    XSetClassHint(_xwin.display, w, &hint);
    SetIdentity(w);
    XFlush(_xwin.display);
  }
  XUNLOCK();
}

void AskManagedFullscreen(bool on, int x, int y) {
  fullscreenAsked = on;
  askedX = x;
  askedY = y;
}

void AnswerDesktopPing() {
  if (!pinged.load(std::memory_order_relaxed)) return;
  XLOCK();
  if (pinged.exchange(false) && _xwin.display) {
    // The answer goes back to the root window, as the ping came.
    XEvent answer{};
    answer.xclient = ping;
    Window root = DefaultRootWindow(_xwin.display);
    answer.xclient.window = root;
    XSendEvent(_xwin.display, root, False, SubstructureNotifyMask | SubstructureRedirectMask,
               &answer);
    XFlush(_xwin.display);
  }
  XUNLOCK();
}

#else

void PrepareWindowProperties() {}
bool SetWindowIcon(const char*) { return false; }
void NameFullscreenWindow() {}
void AskManagedFullscreen(bool, int, int) {}
void AnswerDesktopPing() {}

#endif
