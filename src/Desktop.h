// How the game meets the desktop around it: the close button and the signals
// that ask it to quit, a window or X display lost under it, and how a refusal
// reaches whoever started the game.
#pragma once

#include <string>

// Takes over the close button, SIGINT, SIGTERM and SIGHUP, and X's error
// handlers from the library; called once the library has started.
void InstallQuitRequests();

// The close button or a signal has asked the game to quit; the quit step of
// the next tick reads it as it reads Esc.
bool QuitRequested();
// The signal that asked the game to quit, or 0.
int QuitSignal();
// Forgets a close request, for tests that send one to the window.
void ForgetCloseRequest();

// From here on any signal ends the process at once.
void BeginShutdown();

// Null while the window and the X display are there; otherwise what was lost.
const char* DisplayLost();
// Makes sure the process ends with status within the given time, whatever the
// library's threads are doing; for ending after a lost window.
void EndWithin(double seconds, int status);

// Standard input or standard error is a terminal: someone reads what the game
// says there, and no message box is wanted.
bool StartedFromTerminal();
// Says why the game cannot go on: one line on standard error, and the library's
// message box too when no terminal is there to show the line. Returns 1, the
// exit status for it.
int Refuse(const std::string& what);
