// The library's insides that the game's own ways rely on, behind one small interface;
// another version of the library changes Library.cpp only.
#pragma once

#include <allegro.h>
#ifdef ALLEGRO_WITH_XWINDOWS
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#ifdef ALLEGRO_XWINDOWS_WITH_SHM
#include <X11/extensions/XShm.h>
#endif
#endif

#include <cstdint>

#if defined(ALLEGRO_WITH_XWINDOWS) && defined(ALLEGRO_MULTITHREADED)
#define SUBWAVE_OWN_PRESENTING 1
#endif

namespace library {

// Whether the library is the build the game's own ways were written against.
bool KnownBuild();

// A watched bitmap's line selector tells its client before the library writes a line; frames
// share one selector. False where the library switches lines in assembly, not in C.
enum class Watched { screen, frames };
using LineClient = void (*)(BITMAP*);
bool WatchLines(BITMAP* bmp, Watched kind, LineClient client);

#ifdef ALLEGRO_WITH_XWINDOWS
// The library's lock of its X state and display, which its input thread
// takes too, held for a scope.
class XLock {
 public:
  XLock();
  ~XLock();
  XLock(const XLock&) = delete;
  XLock& operator=(const XLock&) = delete;
};

// The library's display (null without one), under the X lock or, for the background
// thread, without it; StateIsOfScreen: whether its state is of the mode now set.
Display* XDisplay();
Display* XDisplayUnlocked();
Window GameWindow();
Visual* WindowVisual();
int WindowDepth();
bool StateIsOfScreen();

// Whether the library has its display and its X image made.
bool ImageMade();
#ifdef ALLEGRO_XWINDOWS_WITH_SHM
// The segment of the library's X image where it is in shared memory, else null.
XShmSegmentInfo* SharedSegment();
#endif

// How the library makes its X image of the screen.
struct ScreenImage {
  bool screenIsImage;  // the screen bitmap draws into the X image itself
  bool ownCopy;        // else converted from its own copy on every write
  bool whole;          // unscrolled, the virtual screen the screen's size
  int imageBits;       // the X image's bits a pixel
  int visualDepth;     // the bits a pixel the library converts for
};
ScreenImage DescribeScreenImage();
// Every 16-bit value through the library's own conversion of its copy of the
// screen into its X image, into out[65536], the screen left as it was.
void LearnLibraryConversion(std::uint32_t* out);
// The rows of the library's X image, to be written under the X lock.
unsigned char* const* ImageRows();
// The library's X image itself, null before the first mode.
XImage* LibraryImage();

// The game's windows for the mode set (None where not made), read without the lock
// since an error handler on any thread may.
struct GameWindows {
  Window drawn, managed, full;
  // Whether w is one of them; None never is.
  bool Has(Window w) const { return w != None && (w == drawn || w == managed || w == full); }
};
GameWindows Windows();

// The drawn window's size, and whether the library's full screen grabbed the
// keyboard, read under the X lock.
int WindowWidth();
int WindowHeight();
bool KeyboardGrabbed();

// The library takes the X class's name and group before it starts and puts them on each window.
struct WindowNames {
  const char* title;
  char* name;
  char* group;
};
WindowNames Names();
void SetWindowName(const char* name, const char* group);

// The library's reset of its managed window, when it makes it and after every
// mode: the game's may stand in for it; the one replaced is returned.
using WindowReset = void (*)();
WindowReset ReplaceWindowReset(WindowReset ours);

// The library's handler of X's key events; the game's may stand in for it, the
// one replaced returned.
using KeyHandler = void (*)(int, int);
KeyHandler KeyEventHandler();
KeyHandler ReplaceKeyHandler(KeyHandler ours);

// The library's redraw of its window from its image, as an Expose asks it:
// the game's may stand in for it; the one replaced is returned.
using Redrawer = void (*)(int, int, int, int);
Redrawer ReplaceRedrawer(Redrawer ours);
void RedrawWindow(int x, int y, int w, int h);

#endif

#ifdef SUBWAVE_OWN_PRESENTING
// Whether the library's X state has the layout the code was written against,
// read back on the screen just set; nothing else of it is read before.
bool LayoutMatches();

// The library's background thread, through whose table it calls everything
// of it, and whether it runs one; the timer's thread likewise.
using BackgroundFunction = void (*)(int threaded);
struct BackgroundThread {
  int (*init)();
  void (*exit)();
  int (*registerFunction)(BackgroundFunction);
  int (*unregisterFunction)(BackgroundFunction);
  void (*enable)();
  void (*disable)();
  int (*disabled)();
};
bool RunsBackgroundThread();
// The table as it stands, to drive the thread as the library does.
BackgroundThread InstalledBackgroundThread();
// Whether the library's timer is running, whose retrace counter the game hooks.
bool TimerInstalled();
void InstallBackgroundThread(const BackgroundThread& ours);
void InstallTimerThread(int (*init)(), void (*exit)());
// One beat of the library's timer, interval of its units after the last; the
// interval to the next.
long TimerBeat(long interval);

// The server reads a shared X image after the put returns: under the X lock, a write
// waits for the last put noted to be done.
class ImagePuts {
 public:
  void Forget() { last_ = 0; }
  void AwaitRead(Display* display, bool shared) const;
  unsigned long NotePut(Display* display);

 private:
  unsigned long last_ = 0;
};

// The same for the library's own image, written by its copy and the game's
// conversion.
void AwaitImageRead();
void NoteImagePut();
#endif

}  // namespace library
