// The library's MIT-SHM image: its shared-memory segment marked for removal as
// soon as the X server holds it, so that no ending of the game leaves it behind.
#pragma once

// After every screen mode the library sets: marks the screen image's segment,
// if it has one, for removal. The segment lives on while the game and the X
// server have it attached and is freed by the system when both have let go,
// however the game ends.
void ReleaseSharedImageOnExit();
