// A test's own requests on the game's connection to the X server: made under
// the library's X lock, which its input thread takes too, and done by the
// server before the test goes on.
#pragma once

#include "Library.h"

template <typename Request>
void OnServer(Request request) {
  library::XLock held;
  Display* d = library::XDisplay();
  request(d);
  XSync(d, False);
}

// Every request the game and the test made so far done by the server.
inline void AwaitServer() {
  OnServer([](Display*) {});
}
