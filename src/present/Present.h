// Presenting a frame: the tiles, the retrace wait and the copy to the screen, the library's
// way or, where its code costs more than the work needs, the game's with the same picture.
#pragma once

#include <cstddef>

struct BITMAP;

// The parts of presenting that the game can do itself, each of which can be
// left to the library: to measure what each saves, and to compare pictures.
enum PresentPart : unsigned {
  // Opaque tiles by blit with no clear, redrawn only where the last frame drew over them.
  presentBackground = 1u << 0,
  // The retrace waited for on a semaphore instead of by vsync's polling.
  presentRetrace = 1u << 1,
  // The library's background thread woken every 10 ms instead of every 1 ms.
  presentThread = 1u << 2,
  // The frame converted, and scaled, straight into the X server's image.
  presentConversion = 1u << 3,
  // The X server scales the frame, and converts it where its colours are the library's.
  presentServer = 1u << 4,
  // Only what differs from the last frame is converted, sent and shown.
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

// Before the library starts: runs the library's background thread, where the game can.
void TakeOverBackgroundThread();
// After every screen mode the game sets, with the game's own size: where the
// picture goes on the screen, and which of the game's own ways hold there.
void PreparePresenting(int gameW, int gameH);
// Once the background is loaded, with the rules' BackgroundCoversEveryFrame; null once freed.
void PrepareBackground(BITMAP* background, bool coversEveryFrame);

// Each drawing over the tiles names its area (corners included) and is clipped to it until
// DrawingDone; false where none of it can show, so the drawing is left out.
bool DrawingWithin(BITMAP* dest, int x0, int y0, int x1, int y1);
// The drawing named last is done: dest is clipped to the whole of it again.
void DrawingDone(BITMAP* dest);
// Copies a ship from its sheet, as masked_blit would.
void CopyMasked(BITMAP* dest, BITMAP* src, int s_x, int s_y, int d_x, int d_y, int w, int h);
// Waits for the display's next retrace, as vsync() does.
void WaitForRetrace();
// Copies the frame to the acquired screen and clears the buffer, unless the prepared
// background covers it anyway.
void PresentFrame(BITMAP* buffer);
// The next frame goes to the screen whole, even where it is the same as the last.
void PresentWholeNext();

// Where the screen shows the game's picture: its top-left corner and its whole-pixel scale.
struct Placement {
  int x;
  int y;
  int scale;
};
Placement FramePlacement();
