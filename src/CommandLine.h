// The command line, read by GNU's conventions before the library starts:
// the options, --help, --version, and what a wrong argument is told.
#pragma once

struct Options {
  // --fullscreen, as F5 would leave it, or --window (the default): the last given wins.
  bool fullscreen = false;
  // --record FILE writes the game to FILE as it is played; --replay FILE
  // plays FILE back in the window, or with --fast through without a screen.
  const char* record = nullptr;
  const char* replay = nullptr;
  bool fast = false;
};

// -1 when the game is to start, else the exit status once printed: 0 for --help and
// --version, 1 when they could not be written, 2 for a wrong argument.
int ReadCommandLine(int argc, char** argv, Options& options);
