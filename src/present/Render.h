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
  // The library's value of every 16-bit pixel; null on a 5-6-5 screen, which takes them as is.
  const std::uint32_t* libraryColours;
  // The game's conversion of a row, for the server to scale where its colours are not the
  // library's; null where there is none.
  void (*convertRow)(const std::uint16_t* src, std::uint32_t* dst, int n);
};

// After every screen mode: frees the last mode's and makes this one's, or false (with
// nothing left made) where frames must go the other ways.
bool PrepareServerPresenting(const ServerFrame& frame);
// Sends the frame and has the server show it; only after a true preparation.
void PresentOnServer(BITMAP* buffer);
// Leaves frames to the other ways: frees what the last mode made.
void ReleaseServerPresenting();
// From the X error handler (any thread, under Xlib's lock, so no Xlib here): whether the
// error is the server's way's, noted for the next frame to hand presenting on.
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
