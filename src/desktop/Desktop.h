// How the game meets the desktop around it: the close button and quit signals, a window or
// X display lost under it, and how a refusal reaches whoever started the game.
#pragma once

#include <string>

// Catches the quit signals from main's first line on, but those started ignored (nohup, a
// background job); one before the loop ends a start-up that has not reached it within a second.
void InstallQuitSignals();
// Blocks the quit signals while the library starts and installs its own
// handlers over the game's, so that none lands on the library's.
void HoldQuitSignals();
// The game's handlers on the quit signals again, over the library's, and any
// signal held since HoldQuitSignals let through.
void ReleaseQuitSignals();
// ReleaseQuitSignals, and takes over the close button and X's error handlers
// from the library; called once the library has started.
void InstallQuitRequests();
// The main loop is running and reads the quit requests itself.
void BeginPlay();

// The close button or a signal has asked the game to quit; the quit step of
// the next tick reads it as it reads Esc.
bool QuitRequested();
// The signal that asked the game to quit, or 0: the first handled, and of signals pending
// together the kernel hands over the lowest number first, whichever was sent first.
int QuitSignal();
// Forgets a close request, for tests that send one to the window.
void ForgetCloseRequest();

// From here on any quit signal ends the process at once, by that signal.
void BeginShutdown();
// Ends the process by that signal (without a core file for SIGQUIT), so a shell sees it
// killed by the signal and a script stops as it would for any program.
[[noreturn]] void EndBySignal(int signal);

// Null while the window and the X display are there; otherwise what was lost.
const char* DisplayLost();
// What an end in haste (a deadline passed) still does before the process
// goes; it may make only the calls a signal handler may.
void DoOnHastyEnd(void (*work)());
// One of the game's windows was destroyed under it: the game ends as when
// drawing finds it gone.
void NoteWindowLost();
// Ends the process at once with status 1 and the lost window's message, for a
// thread that finds the main thread held for good by a wait on that window.
[[noreturn]] void EndForLostWindow();
// Makes sure the process ends within the given time, whatever the library's
// threads are doing: by the signal when one is given, else with status.
void EndWithin(double seconds, int status, int signal = 0);

// Standard input or standard error is a terminal: someone reads what the game
// says there, and no message box is wanted.
bool StartedFromTerminal();
// Why the game cannot go on, on standard error and in a box where no terminal shows it;
// returns the exit status 1. A quit signal closes the box and ends the process by it.
int Refuse(const std::string& what);
