// The command line, read by GNU's conventions before the library starts:
// the options, --help, --version, and what a wrong argument is told.
#pragma once

struct Options {
  // --fullscreen starts in full screen, as F5 would leave it; --window (the
  // default) in the window. The last of the two given wins.
  bool fullscreen = false;
};

// Reads the arguments into options. Returns -1 when the game is to start;
// otherwise the exit status once the help, the version or what was wrong has
// been printed: 0 for --help and --version, 2 for a wrong argument.
int ReadCommandLine(int argc, char** argv, Options& options);
