// The MIT-SHM segments of the game's process: each marked for removal as
// soon as it is attached, so that no ending of the game leaves one behind.
#pragma once

// After every screen mode: on Linux every segment is marked as it is made; elsewhere this
// marks the screen image's once the server holds it.
void ReleaseSharedImageOnExit();
