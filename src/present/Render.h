// The X server scales the game's frame, and converts it where its colours are
// the library's: the frame crosses at the game's own size, through RENDER.
#pragma once

#include <cstdint>

#include "Present.h"

struct BITMAP;

// The frame the server is to show and what the game knows of the library's
// colours on this screen.
struct ServerFrame {
  int w;
  int h;
  Placement at;
  // The library's value of every 16-bit pixel on this screen; null where the
  // library hands the server the game's pixels as they are (a 5-6-5 screen).
  const std::uint32_t* libraryColours;
  // The game's own conversion of a row into the window's pixels, which the
  // server then only scales where its own colours are not the library's; null
  // where there is none.
  void (*convertRow)(const std::uint16_t* src, std::uint32_t* dst, int n);
};

// After every screen mode: frees what the last mode had and, where the server
// has what it takes, makes what this one needs. False where frames must go
// the other ways; nothing is left behind then.
bool PrepareServerPresenting(const ServerFrame& frame);
// Sends the frame and has the server show it; only after a true preparation.
void PresentOnServer(BITMAP* buffer);
// Leaves frames to the other ways: frees what the last mode made.
void ReleaseServerPresenting();
// From the X error handler, on any thread, under Xlib's lock: whether the
// error is about the server's way (its pixmap, pictures, segment or context,
// a RENDER request, or a request of the last frame it sent). Such an error is
// noted for the next frame to hand presenting on; it calls no Xlib.
bool ServerPresentingRefused(int requestCode, unsigned long resource, unsigned long serial);
// Whether the server refused a request of its way since it was prepared.
bool ServerRefused();
// The server's own resources, for tests that make the server lose them.
struct ServerResources {
  unsigned long pixmap, picture, windowPicture, segment;
};
ServerResources ServerResourceIds();
// Whether the server converts the game's own pixels on this screen.
bool ServerConverts();
// Whether the frames reach the server in shared memory.
bool ServerSharesMemory();
