// The close button, the quit signals, a lost window or X display, and the
// messages of a refusal: where the desktop around the game asks it to end, or
// fails under it.
#include "Desktop.h"

#include <allegro.h>
#ifdef ALLEGRO_WITH_XWINDOWS
#include <X11/Xlib.h>
#endif
#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>

namespace {

// Written by a signal handler or by the library's threads, read by the main
// loop: lock-free atomics, which a signal handler may touch.
std::atomic<int> quitSignal{0};
std::atomic<bool> closeRequested{false};
std::atomic<bool> shuttingDown{false};
std::atomic<const char*> lostDisplay{nullptr};
std::atomic<int> endStatus{1};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free &&
                  std::atomic<const char*>::is_always_lock_free,
              "a signal handler may only touch lock-free atomics");

constexpr int quitSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The library's own handler shuts the library down inside the signal, while
// the main loop may still be drawing to the screen it takes away. Ours only
// asks the game to quit; a second signal, or one during shutdown, is someone
// who wants the process gone now.
void OnQuitSignal(int number) {
  int none = 0;
  if (shuttingDown.load() || !quitSignal.compare_exchange_strong(none, number)) _exit(128 + number);
}

// Called by the library's input thread when the title bar's close button is
// pressed: only a flag, which the quit step reads.
void OnCloseButton() { closeRequested.store(true); }

void OnDeadline(int) { _exit(endStatus.load()); }

void Lose(const char* what) {
  const char* none = nullptr;
  lostDisplay.compare_exchange_strong(none, what);
}

#ifdef ALLEGRO_WITH_XWINDOWS
// Xlib's default handlers exit the process from whichever thread met the
// error, often the library's input thread, whose own exit then waits for
// itself. A protocol error is noted for the main loop to end on; nothing here
// may call Xlib, which holds its lock while it calls us.
int OnXError(Display*, XErrorEvent* error) {
  bool window = error->error_code == BadWindow || error->error_code == BadDrawable;
  Lose(window ? "the game's window was closed under it"
              : "the X server refused the game a request");
  return 0;
}

// The connection itself is gone: no X call can succeed again and the library's
// shutdown would make them, so the process ends here, from this thread.
int OnXConnectionLost(Display*) {
  static const char line[] =
      "subwave: the connection to the X display was lost; the game has stopped\n";
  ssize_t written = write(STDERR_FILENO, line, sizeof line - 1);
  (void)written;
  _exit(1);
}
#endif

}  // namespace

void InstallQuitRequests() {
  struct sigaction action {};
  action.sa_handler = OnQuitSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int number : quitSignals) sigaction(number, &action, nullptr);
  set_close_button_callback(OnCloseButton);
#ifdef ALLEGRO_WITH_XWINDOWS
  XSetErrorHandler(OnXError);
  XSetIOErrorHandler(OnXConnectionLost);
#endif
}

bool QuitRequested() { return closeRequested.load() || quitSignal.load() != 0; }

int QuitSignal() { return quitSignal.load(); }

void ForgetCloseRequest() { closeRequested.store(false); }

void BeginShutdown() { shuttingDown.store(true); }

const char* DisplayLost() { return lostDisplay.load(); }

void EndWithin(double seconds, int status) {
  endStatus.store(status);
  struct sigaction action {};
  action.sa_handler = OnDeadline;
  sigemptyset(&action.sa_mask);
  sigaction(SIGALRM, &action, nullptr);
  itimerval deadline{};
  deadline.it_value.tv_sec = static_cast<long>(seconds);
  deadline.it_value.tv_usec = static_cast<long>((seconds - static_cast<long>(seconds)) * 1e6);
  setitimer(ITIMER_REAL, &deadline, nullptr);
}

bool StartedFromTerminal() { return isatty(STDIN_FILENO) || isatty(STDERR_FILENO); }

int Refuse(const std::string& what) {
  std::fprintf(stderr, "subwave: %s\n", what.c_str());
  // Started from a menu, nobody reads standard error: the box says it instead.
  if (!StartedFromTerminal() && system_driver && system_driver->message)
    allegro_message("Subwave: %s\n", what.c_str());
  return 1;
}
