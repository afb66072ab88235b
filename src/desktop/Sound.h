// The library's sound started so that the sound server cannot hold the game:
// within about a second, or not at all, saying why in the game's own words.
#pragma once

// install_sound for the game: after ConfigureMusic, once the library and its
// timer have started. A sound start that does not come back within about a
// second is given up, and the game plays silently; so does one that fails.
// At a terminal one line names the cause. Nothing of the sound libraries'
// own reaches the terminal, and their client makes no folder that does not
// exist (the home, its configuration, a runtime folder) while it still finds
// the server that the environment, its client.conf or the system names.
void StartSound();
