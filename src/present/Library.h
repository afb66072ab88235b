// The library's insides that the game's own ways rely on, behind one small
// interface: the build checks, the line selectors and the order of writes to
// a shared X image. Moving to another version of the library changes
// Library.cpp.
#pragma once

#include <allegro.h>
#ifdef ALLEGRO_WITH_XWINDOWS
#include <X11/Xlib.h>
#endif

#if defined(ALLEGRO_WITH_XWINDOWS) && defined(ALLEGRO_MULTITHREADED)
#define SUBWAVE_OWN_PRESENTING 1
#endif

namespace library {

// Whether the library is the build the game's own ways were written against.
bool KnownBuild();

// Every drawing through the library, where it switches lines in C, selects each
// line it writes by the bitmap's line selector; a watched bitmap's tells its
// client first. The screen is one bitmap at a time, its selector learnt each
// time it is watched; frames are memory bitmaps that share one selector, and
// one with another is refused. False where the library switches lines in
// assembly.
enum class Watched { screen, frames };
using LineClient = void (*)(BITMAP*);
bool WatchLines(BITMAP* bmp, Watched kind, LineClient client);

#ifdef SUBWAVE_OWN_PRESENTING
// Whether the library's X state has the layout the code was written against,
// read back on the screen just set; nothing else of it is read before.
bool LayoutMatches();

// The order of the writes to an X image the server reads out of shared memory:
// under the X lock, before a write, wait until the server has done the last
// put from it; after the puts, note the last request.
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
