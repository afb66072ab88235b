// The library's sound started so that the sound server cannot hold the game:
// within about a second, or not at all, saying why in the game's own words.
#pragma once

// install_sound after ConfigureMusic and the library's timer: silent where it fails or
// hangs past a second, the cause one line at a terminal; the client makes no missing folder.
void StartSound();
