// What the parts of presenting share: the frame's placement and each part's entry.
#pragma once

#include <allegro.h>

#include <cstdint>

#include "Library.h"
#include "Present.h"

namespace present {

// The largest frame whose changes the game follows: the game's own.
constexpr int maxFrameW = 480;
constexpr int maxFrameH = 360;

// The game's frame size and where it goes on the screen, set at each mode.
extern Placement placement;
extern int frameW;
extern int frameH;

#ifdef SUBWAVE_OWN_PRESENTING
// The background thread (Thread.cpp): installs the game's own in the
// library's table, before the library starts.
void InstallThread();
// While the game dozes, the thread runs its functions only on X input.
void DozeThread(bool dozing);
// While on, the thread runs the mixer's functions on every beat and the others
// only on X input.
void MixOnlyThread(bool only);
// The functions registered while on are the mixer's.
void SoundStarting(bool starting);

// The retrace wait (Retrace.cpp): hooks the library's retrace counter once.
void HookRetrace();
void WaitForHookedRetrace();

// The conversion (Conversion.cpp): whether this screen is one the game
// converts for itself; learns or computes the conversion there.
bool PrepareConversion();
void PresentConverted(BITMAP* buffer);
// After a preparation: the library's value of every 16-bit pixel, where learnt for a
// 32-bit X image (else null), and a row of the frame turned into those values.
const std::uint32_t* LibraryColours();
void ConvertToLibraryPixels(const std::uint16_t* src, std::uint32_t* dst, int n);
// Whether this screen is the library's 16-bit image of a 5-6-5 X server, which
// the library hands the server as it is.
bool ScreenTakesGamePixels();
#endif

// The changes (Changes.cpp): the rectangles of a frame, in its own pixels,
// that differ from the last one presented.
struct Area {
  int x, y, w, h;
};
constexpr int maxAreas = 16;
// Whether frames can go by their changes at this frame size; set at each mode.
bool PrepareChanges(bool wanted);
// The server's picture is no longer known to be the last frame presented: the
// next frame goes whole.
void ForgetShownFrame();
// The areas to present, and their count: the whole frame where the last one shown is not
// known, none where nothing changed. Notes the frame as presented.
int ChangedAreas(BITMAP* buffer, Area* areas);

// The ships' masked copy (Sprites.cpp): the library's masked_blit instead.
void LeaveSpritesToLibrary(bool library);

// The background tiles (Tiles.cpp): tiles that cover every frame go by blit where the
// picture has no see-through pixel (null forgets it); then the clear after a frame can go.
bool PrepareTiles(BITMAP* background);
bool BackgroundCoversFrame();
// Where each row of buffer may differ from the frame last presented from it: the pixels
// [x0, x1), none where x0 >= x1, null for anywhere.
struct Span {
  int x0, x1;
};
const Span* RowsDrawnSincePresented(const BITMAP* buffer);
void NoteFramePresented(const BITMAP* buffer);

}  // namespace present
