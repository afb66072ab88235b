// The properties the desktop reads off the game's windows, the ping it sends
// them, and the notice that one of them was destroyed under the game.
#include "WindowProperties.h"

#include <allegro.h>
#ifdef ALLEGRO_WITH_XWINDOWS
#include <X11/Xatom.h>
#endif
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdint>
#include <vector>

#include "AssetCheck.h"
#include "Desktop.h"
#include "Icon.h"
#include "Sleep.h"
#include "present/Library.h"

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
const char* atomNames[atomCount] = {"WM_PROTOCOLS", "WM_DELETE_WINDOW", "_NET_WM_PING",
                                    "_NET_WM_NAME", "UTF8_STRING",      "_NET_WM_PID",
                                    "_NET_WM_ICON", "_NET_WM_STATE",    "_NET_WM_STATE_FULLSCREEN"};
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
  atomsKnown =
      XInternAtoms(library::XDisplay(), const_cast<char**>(atomNames), atomCount, False, atoms);
}

// Who the window is: the same on the managed and on the full-screen window.
void SetIdentity(Window w) {
  Display* d = library::XDisplay();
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

// Every event is seen here as Xlib reads it, whichever thread reads it and
// whoever takes it from the queue after: a desktop's ping, and the
// destruction of one of the game's windows while it is still in use (the
// library's own end of a full-screen window comes after it forgets it).
using WireToEvent = Bool (*)(Display*, XEvent*, xEvent*);
WireToEvent libraryDestroyWire = nullptr;
WireToEvent libraryClientWire = nullptr;

Bool OnDestroyWire(Display* d, XEvent* e, xEvent* wire) {
  Bool made = libraryDestroyWire(d, e, wire);
  if (made && library::Windows().Has(e->xdestroywindow.window)) NoteWindowLost();
  return made;
}

Bool OnClientWire(Display* d, XEvent* e, xEvent* wire) {
  Bool made = libraryClientWire(d, e, wire);
  if (made && atomsKnown && e->xclient.message_type == atoms[wmProtocols] &&
      static_cast<Atom>(e->xclient.data.l[0]) == atoms[netWmPing]) {
    ping = e->xclient;
    pinged.store(true);
    // Answered by the main loop, which a pause may have put to sleep.
    WakeMainLoop();
  }
  return made;
}

void WatchEvents() {
  if (libraryDestroyWire) return;
  Display* d = library::XDisplay();
  libraryDestroyWire = XESetWireToEvent(d, DestroyNotify, OnDestroyWire);
  libraryClientWire = XESetWireToEvent(d, ClientMessage, OnClientWire);
}

// The library resets its managed window when it makes it and after every mode
// (its title, class and hints, its icon among them); the game's own go on
// after, while the window is unmapped, so the desktop sees them from the
// moment it maps.
void Defaults() {
  if (libraryDefaults) libraryDefaults();
  Display* d = library::XDisplay();
  Window w = library::Windows().managed;
  if (!d || w == None) return;
  KnowAtoms();
  if (!atomsKnown) return;
  WatchEvents();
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
  library::WindowReset replaced = library::ReplaceWindowReset(Defaults);
  if (!libraryDefaults) libraryDefaults = replaced;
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
  library::XLock held;
  Display* d = library::XDisplay();
  Window w = library::Windows().managed;
  if (d && w != None && atomsKnown) {
    SetIdentity(w);
    XFlush(d);
  }
  return true;
}

void NameFullscreenWindow() {
  library::XLock held;
  Display* d = library::XDisplay();
  Window w = library::Windows().full;
  if (d && w != None && atomsKnown) {
    library::WindowNames names = library::Names();
    XStoreName(d, w, names.title);
    XClassHint hint;
    hint.res_name = names.name;
    hint.res_class = names.group;
    XSetClassHint(d, w, &hint);
    SetIdentity(w);
    XFlush(d);
  }
}

void AskManagedFullscreen(bool on, int x, int y) {
  fullscreenAsked = on;
  askedX = x;
  askedY = y;
}

void AnswerDesktopPing() {
  if (!pinged.load(std::memory_order_relaxed)) return;
  library::XLock held;
  Display* d = library::XDisplay();
  if (pinged.exchange(false) && d) {
    // The answer goes back to the root window, as the ping came.
    XEvent answer{};
    answer.xclient = ping;
    Window root = DefaultRootWindow(d);
    answer.xclient.window = root;
    XSendEvent(d, root, False, SubstructureNotifyMask | SubstructureRedirectMask, &answer);
    XFlush(d);
  }
}

#else

void PrepareWindowProperties() {}
bool SetWindowIcon(const char*) { return false; }
void NameFullscreenWindow() {}
void AskManagedFullscreen(bool, int, int) {}
void AnswerDesktopPing() {}

#endif
