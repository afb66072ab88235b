// The game's windows as the desktop reads them: the icon, the name in UTF-8,
// the process and its machine, the answer to a ping, and the window lost.
#pragma once

// Before the library starts: the library's own icon is left out, and every
// time the library resets its window the game's own properties go on after it.
void PrepareWindowProperties();
// Once the library has started, before the first mode: the window's icons,
// drawn from the ship's picture in that file. False where it cannot be read;
// the window then carries no icon at all.
bool SetWindowIcon(const char* file);
// After every mode set: a full-screen window of the library's carries the
// same class, name, process and icon as the managed window.
void NameFullscreenWindow();
// Whether the managed window, when the library next maps it, asks the window
// manager for the full screen, and stands at (x, y), on the monitor it is to
// fill, for a manager that fills the monitor it finds the window on.
void AskManagedFullscreen(bool on, int x = 0, int y = 0);
// Once a pass, on the main thread: answers the desktop's last ping, so that a
// desktop can tell a game that plays from one that hangs.
void AnswerDesktopPing();
