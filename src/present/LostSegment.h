// The library's shared X image when the server loses its segment in play:
// attached again, so that the next frame shows, whichever way presents it.
#pragma once

// From the X error handler (any thread, under Xlib's lock, so no Xlib here): whether the
// error is about the library's image segment, noted for the next frame.
bool LibrarySegmentRefused(unsigned long resource);
// Before a frame is presented: attaches a lost segment to the server again; true when it
// did, so that the frame goes whole.
bool ReattachLostSegment();
