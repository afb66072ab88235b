// The library's shared X image when the server loses its segment in play:
// attached again, so that the next frame shows, whichever way presents it.
#pragma once

// From the X error handler, on any thread, under Xlib's lock: whether the
// error is about the library's image segment. Noted for the next frame; it
// calls no Xlib.
bool LibrarySegmentRefused(unsigned long resource);
// On the main thread before a frame is presented: where the server lost the
// library's segment, attaches it to the server again. True when it did, so
// that the frame goes whole.
bool ReattachLostSegment();
