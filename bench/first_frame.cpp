// Launches a program and reports, from outside, when its first frame shows:
// the first time its Allegro window holds a pixel that is not black.
// Usage: first_frame DIR PROGRAM [ARG...]; prints "pid N" at once, then
// "first frame after S s" (or "no frame"), then waits for the program and
// exits with its status.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <strings.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <thread>

namespace {

// Windows come and go while the program starts: a failed request is no error here.
int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

// The top-level window whose class hint names the game, or None.
Window FindGameWindow(Display* display) {
  Window root = DefaultRootWindow(display), parent, *children = nullptr;
  unsigned count = 0;
  Window found = None;
  if (!XQueryTree(display, root, &root, &parent, &children, &count)) return None;
  for (unsigned i = 0; i < count && found == None; ++i) {
    XClassHint hint{};
    if (XGetClassHint(display, children[i], &hint)) {
      if ((hint.res_class && strcasecmp(hint.res_class, "subwave") == 0) ||
          (hint.res_name && strcasecmp(hint.res_name, "subwave") == 0))
        found = children[i];
      XFree(hint.res_name);
      XFree(hint.res_class);
    }
  }
  XFree(children);
  return found;
}

// Whether the window, at the game's size, shows anything but black.
bool ShowsAFrame(Display* display, Window window) {
  XWindowAttributes a;
  if (!XGetWindowAttributes(display, window, &a) || a.map_state != IsViewable || a.width < 480 ||
      a.height < 360)
    return false;
  XImage* image = XGetImage(display, window, 0, 0, 480, 360, AllPlanes, ZPixmap);
  if (!image) return false;
  bool lit = false;
  unsigned long colour = image->red_mask | image->green_mask | image->blue_mask;
  for (int y = 0; y < 360 && !lit; ++y) {
    if (image->bits_per_pixel == 32) {
      // The usual case, read directly: a call per pixel would make each look slower.
      const auto* row = reinterpret_cast<const unsigned*>(image->data + y * image->bytes_per_line);
      for (int x = 0; x < 480 && !lit; ++x) lit = (row[x] & colour) != 0;
    } else {
      for (int x = 0; x < 480 && !lit; ++x) lit = XGetPixel(image, x, y) != 0;
    }
  }
  XDestroyImage(image);
  return lit;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: first_frame DIR PROGRAM [ARG...]\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "first_frame: no display\n");
    return 2;
  }
  XSetErrorHandler(IgnoreErrors);

  // The program's path is taken as given here, before the change of directory.
  char* program = realpath(argv[2], nullptr);
  if (!program) {
    std::fprintf(stderr, "first_frame: no program %s\n", argv[2]);
    return 2;
  }
  auto launch = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(argv[1]) != 0) _exit(127);
    execv(program, argv + 2);
    _exit(127);
  }
  std::printf("pid %d\n", static_cast<int>(pid));
  std::fflush(stdout);

  // Polled every millisecond; one look at the window takes about as long.
  Window window = None;
  int status = 0;
  bool exited = false, shown = false;
  while (!exited && std::chrono::steady_clock::now() - launch < std::chrono::seconds(20)) {
    if (window == None) window = FindGameWindow(display);
    if (window != None && ShowsAFrame(display, window)) {
      double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - launch).count();
      std::printf("first frame after %.4f s\n", s);
      shown = true;
      break;
    }
    exited = waitpid(pid, &status, WNOHANG) == pid;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (!shown) std::printf("no frame\n");
  std::fflush(stdout);
  XCloseDisplay(display);
  if (!exited) waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
