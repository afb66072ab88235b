// Presenting a frame: the background's tiles, the wait for the display's
// retrace and the copy of the back buffer to the screen, scaled by whole
// pixels on a full screen larger than the game. The library's own ways are the
// reference; where its code costs more than the work needs, the game does that
// work itself here, with the same picture at the same retraces.
#pragma once

#include <cstddef>

struct BITMAP;

// The parts of presenting that the game can do itself, each of which can be
// left to the library: to measure what each saves, and to compare pictures.
enum PresentPart : unsigned {
  // Tiles by blit and no clear, where the background has no see-through pixel
  // and covers every frame, and drawn again only where the last frame drew
  // over them while they stand still.
  presentBackground = 1u << 0,
  // The retrace waited for on a semaphore instead of by vsync's polling.
  presentRetrace = 1u << 1,
  // The library's background thread woken every 10 ms instead of every 1 ms.
  presentThread = 1u << 2,
  // The frame converted, and scaled, straight into the X server's image.
  presentConversion = 1u << 3,
  // The X server scales the frame, and converts it where its colours are the
  // library's.
  presentServer = 1u << 4,
  // Only the parts of a frame that differ from the last one presented are
  // converted, sent and shown, where the game's own ways present it.
  presentChanges = 1u << 5,
  // The ships copied from their sheet by the game's own masked copy.
  presentSprites = 1u << 6,
  presentAll = (1u << 7) - 1,
};
// The parts named in a list such as "retrace,conversion", or "all".
unsigned PresentPartsNamed(const char* names);
// The names of the parts, comma-separated, into out ("none" for none).
void DescribePresentParts(unsigned parts, char* out, std::size_t size);
// Leaves those parts to the library; before the library starts.
void LeaveToLibrary(unsigned parts);
// The parts the game is doing itself on this screen.
unsigned PresentPartsInUse();

// Before the library starts: runs the library's background thread, where the
// game can.
void TakeOverBackgroundThread();
// After every screen mode the game sets, with the game's own size: where the
// picture goes on the screen, and which of the game's own ways hold there.
void PreparePresenting(int gameW, int gameH);
// Once the background picture is loaded, with the rules' word on whether its
// tiles cover every frame (BackgroundCoversEveryFrame); null once it is
// released.
void PrepareBackground(BITMAP* background, bool coversEveryFrame);

// The frame's drawing (Draw.h) names here each drawing's area over the
// tiles, corners included, and the drawing is clipped to it until
// DrawingDone; whether any of the area can show on dest, so that a drawing
// that cannot is left out.
bool DrawingWithin(BITMAP* dest, int x0, int y0, int x1, int y1);
// The drawing named last is done: dest is clipped to the whole of it again.
void DrawingDone(BITMAP* dest);
// Copies a ship from its sheet, as masked_blit would.
void CopyMasked(BITMAP* dest, BITMAP* src, int s_x, int s_y, int d_x, int d_y, int w, int h);
// Waits for the display's next retrace, as vsync() does.
void WaitForRetrace();
// Copies the frame to the screen, which is acquired, and leaves the buffer as
// the next frame needs it: cleared, unless the prepared background, drawn
// first in every frame, covers it anyway.
void PresentFrame(BITMAP* buffer);

// Where the screen shows the game's picture: its top-left corner, and how many
// screen pixels wide and high each of its pixels is.
struct Placement {
  int x;
  int y;
  int scale;
};
Placement FramePlacement();
