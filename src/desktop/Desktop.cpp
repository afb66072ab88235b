// Where the desktop asks the game to end, or fails under it: the close button, the quit
// signals, a lost window or X display, and the messages of a refusal.
#include "Desktop.h"

#include <allegro.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

#include "Library.h"
#include "LostSegment.h"
#include "Render.h"
#include "Sleep.h"

namespace {

// Written by a signal handler or by the library's threads, read by the main
// loop: lock-free atomics, which a signal handler may touch.
std::atomic<int> quitSignal{0};
std::atomic<bool> closeRequested{false};
std::atomic<bool> shuttingDown{false};
std::atomic<bool> playing{false};
std::atomic<const char*> lostDisplay{nullptr};
std::atomic<int> endStatus{1};
std::atomic<int> endSignal{0};
std::atomic<bool> xErrorSaid{false};
// The message box's process while it is up, else 0.
std::atomic<pid_t> boxProcess{0};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free &&
                  std::atomic<const char*>::is_always_lock_free &&
                  std::atomic<pid_t>::is_always_lock_free,
              "a signal handler may only touch lock-free atomics");

constexpr int quitSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
// The quit signals as one set, blocked and let through together.
sigset_t QuitSet() {
  sigset_t quit;
  sigemptyset(&quit);
  for (int number : quitSignals) sigaddset(&quit, number);
  return quit;
}

// The quit signals the game was started with ignored, by bit number: a shell
// and nohup rely on their staying so.
unsigned ignoredAtStart = 0;
bool signalsNoted = false;
// Ends a start-up that a quit request came during and that has not reached
// the main loop in time: armed from the handler, where timer_settime may be.
timer_t startUpDeadline;
bool startUpDeadlineMade = false;
constexpr long startUpDeadlineMs = 1000;

// The library's handler shuts it down inside the signal, under a loop still drawing to its
// screen; ours only asks to quit, and one during the shutdown wants the process gone now.
void OnQuitSignal(int number) {
  // A message box would wait for its button; the request ends it too.
  if (pid_t box = boxProcess.load(); box > 0) kill(box, SIGTERM);
  if (shuttingDown.load()) EndBySignal(number);
  int none = 0;
  bool first = quitSignal.compare_exchange_strong(none, number);
  WakeMainLoop();
  // Before the loop, nothing reads the request: a start-up held up on the way (a sound server
  // that does not answer) must not hold the game with it.
  if (first && !playing.load() && startUpDeadlineMade) {
    endSignal.store(number);
    itimerspec in{};
    in.it_value.tv_sec = startUpDeadlineMs / 1000;
    in.it_value.tv_nsec = startUpDeadlineMs % 1000 * 1000000L;
    timer_settime(startUpDeadline, 0, &in, nullptr);
  }
}

void OnDeadline(int);

// The game's handler on every quit signal not ignored at the start; those
// stay ignored, whatever the library set.
void SetQuitHandlers() {
  struct sigaction action {};
  action.sa_handler = OnQuitSignal;
  // One handler at a time, so that two signals together are seen in turn.
  action.sa_mask = QuitSet();
  action.sa_flags = SA_RESTART;
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  for (int number : quitSignals)
    sigaction(number, (ignoredAtStart & (1u << number)) ? &ignore : &action, nullptr);
  struct sigaction deadline {};
  deadline.sa_handler = OnDeadline;
  sigemptyset(&deadline.sa_mask);
  sigaction(SIGALRM, &deadline, nullptr);
}

// Called by the library's input thread when the title bar's close button is
// pressed: only a flag, which the quit step reads.
void OnCloseButton() {
  closeRequested.store(true);
  WakeMainLoop();
}

std::atomic<void (*)()> hastyWork{nullptr};

void OnDeadline(int) {
  if (auto work = hastyWork.load()) work();
  if (int signal = endSignal.load()) EndBySignal(signal);
  _exit(endStatus.load());
}

void Lose(const char* what) {
  const char* none = nullptr;
  lostDisplay.compare_exchange_strong(none, what);
  // A paused game asleep ends at once, not at its next look.
  WakeMainLoop();
}

// Appends the decimal digits of n to line at at; no library call, for use
// inside a handler.
std::size_t AppendNumber(char* line, std::size_t at, unsigned n) {
  char digits[10];
  int count = 0;
  do digits[count++] = char('0' + n % 10);
  while ((n /= 10) != 0);
  while (count > 0) line[at++] = digits[--count];
  return at;
}

#ifdef ALLEGRO_WITH_XWINDOWS
// Xlib's default exits on the thread that met it, often the input thread, whose exit waits for
// itself; other errors than the window gone are said once, without Xlib, which holds its lock.
int OnXError(Display* display, XErrorEvent* error) {
  // The game's other connection (the mode switch's watch) meets errors only
  // about a window that is gone, which the library's connection meets too.
  if (display != library::XDisplay()) return 0;
  // The game's windows are all it draws on.
  if ((error->error_code == BadWindow || error->error_code == BadDrawable) &&
      library::Windows().Has(error->resourceid)) {
    NoteWindowLost();
    return 0;
  }
  // The server's way of presenting refused in play: the next frame goes
  // another way.
  if (ServerPresentingRefused(error->request_code, error->resourceid, error->serial)) return 0;
  // The library's image segment lost: attached again before the next frame.
  if (LibrarySegmentRefused(error->resourceid)) return 0;
  // Once the window is gone the library's requests about it fail in turn
  // (a cursor's pixmap on it, a GC on that): the same loss, said already.
  if (lostDisplay.load() || xErrorSaid.exchange(true)) return 0;
  static const char start[] = "subwave: the X server refused a request (error ";
  char line[sizeof start + 64];
  std::size_t at = 0;
  for (char c : start)
    if (c) line[at++] = c;
  at = AppendNumber(line, at, error->error_code);
  for (const char* p = ", request "; *p; ++p) line[at++] = *p;
  at = AppendNumber(line, at, error->request_code);
  line[at++] = '.';
  at = AppendNumber(line, at, error->minor_code);
  for (const char* p = "); playing on\n"; *p; ++p) line[at++] = *p;
  ssize_t written = write(STDERR_FILENO, line, at);
  (void)written;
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

// The library's xmessage box ignores quit signals and outlives an end by one, so the game
// runs the same box itself to close it; false where it could not start (the library's then).
bool ShowBox(const std::string& text) {
  const char* argv[] = {"xmessage", "-buttons", "OK:101",     "-default",
                        "OK",       "-center",  text.c_str(), nullptr};
  pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    execvp(argv[0], const_cast<char* const*>(argv));
    _exit(127);
  }
  boxProcess.store(child);
  // A signal that came before the box's id was known.
  if (quitSignal.load()) kill(child, SIGTERM);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  boxProcess.store(0);
  return !(WIFEXITED(status) && WEXITSTATUS(status) == 127);
}
#endif

}  // namespace

void InstallQuitSignals() {
  if (!signalsNoted) {
    for (int number : quitSignals) {
      struct sigaction old {};
      if (sigaction(number, nullptr, &old) == 0 && old.sa_handler == SIG_IGN)
        ignoredAtStart |= 1u << number;
    }
    signalsNoted = true;
    sigevent alarm{};
    alarm.sigev_notify = SIGEV_SIGNAL;
    alarm.sigev_signo = SIGALRM;
    startUpDeadlineMade = timer_create(CLOCK_MONOTONIC, &alarm, &startUpDeadline) == 0;
  }
  SetQuitHandlers();
}

void HoldQuitSignals() {
  sigset_t quit = QuitSet();
  pthread_sigmask(SIG_BLOCK, &quit, nullptr);
}

void ReleaseQuitSignals() {
  // The library's start put its own handlers on the signals, ignored ones too.
  SetQuitHandlers();
  sigset_t quit = QuitSet();
  pthread_sigmask(SIG_UNBLOCK, &quit, nullptr);
}

void InstallQuitRequests() {
  ReleaseQuitSignals();
  set_close_button_callback(OnCloseButton);
#ifdef ALLEGRO_WITH_XWINDOWS
  XSetErrorHandler(OnXError);
  XSetIOErrorHandler(OnXConnectionLost);
#endif
}

bool QuitRequested() { return closeRequested.load() || quitSignal.load() != 0; }

int QuitSignal() { return quitSignal.load(); }

void ForgetCloseRequest() { closeRequested.store(false); }

void BeginPlay() { playing.store(true); }

void BeginShutdown() { shuttingDown.store(true); }

void EndBySignal(int signal) {
  // Only calls a signal handler may make: this also ends a shutdown from one.
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
  if (signal == SIGQUIT) {
    // Asked to quit, not crashed: no core file is left behind.
    struct rlimit none {};
    setrlimit(RLIMIT_CORE, &none);
  }
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  raise(signal);
  // Not reached for the quit signals, whose default action ends the process.
  _exit(128 + signal);
}

const char* DisplayLost() { return lostDisplay.load(); }

void DoOnHastyEnd(void (*work)()) { hastyWork.store(work); }

void NoteWindowLost() { Lose("the game's window was closed under it"); }

void EndForLostWindow() {
  static const char line[] =
      "subwave: the game's window was closed under it; the game has stopped\n";
  ssize_t written = write(STDERR_FILENO, line, sizeof line - 1);
  (void)written;
  _exit(1);
}

void EndWithin(double seconds, int status, int signal) {
  endStatus.store(status);
  endSignal.store(signal);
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
  if (!StartedFromTerminal() && system_driver && system_driver->message) {
    std::string text = "Subwave: " + what + "\n";
    bool shown = false;
#ifdef ALLEGRO_WITH_XWINDOWS
    shown = system_driver->id == SYSTEM_XWINDOWS && ShowBox(text);
#endif
    if (!shown) allegro_message("%s", text.c_str());
  }
  if (int signal = QuitSignal()) {
    // The library's shutdown gets its half second, as at any other end.
    EndWithin(0.5, 1, signal);
    allegro_exit();
    EndBySignal(signal);
  }
  return 1;
}
