// The command line, read by GNU's conventions before the library starts:
// the options, --help, --version, and what a wrong argument is told.
#pragma once

struct Options {
  // --fullscreen starts in full screen, as F5 would leave it; --window (the
  // default) in the window. The last of the two given wins.
  bool fullscreen = false;
  // --record FILE writes the game to FILE as it is played; --replay FILE
  // plays FILE back in the window, or with --fast through without a screen.
  const char* record = nullptr;
  const char* replay = nullptr;
  bool fast = false;
};

// Reads the arguments into options. Returns -1 when the game is to start;
// otherwise the exit status once the help, the version or what was wrong has
// been printed: 0 for --help and --version, 1 when they could not be written,
// 2 for a wrong argument.
int ReadCommandLine(int argc, char** argv, Options& options);
