// The MIT-SHM segments of the game's process: each marked for removal as
// soon as it is attached, so that no ending of the game leaves one behind.
#pragma once

// After every screen mode the library sets. On Linux every segment is marked
// as the process attaches it, before the server is asked to; elsewhere this
// marks the screen image's segment, if it has one, once the server holds it.
// A marked segment lives on while the game and the X server have it attached
// and is freed by the system when both have let go, however the game ends.
void ReleaseSharedImageOnExit();
