// What a window manager does to the game's window. Usage:
//   e2e_wm close WINDOW  the title bar's close button: a WM_DELETE_WINDOW
//                        client message
//   e2e_wm swallow       a window manager that has hung: it takes every map
//                        request and never maps a window, until killed
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

int Close(Display* display, Window window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &event);
  XSync(display, False);
  return 0;
}

int Swallow(Display* display) {
  XSelectInput(display, DefaultRootWindow(display), SubstructureRedirectMask);
  XSync(display, False);
  std::printf("swallowing\n");
  std::fflush(stdout);
  for (XEvent event;;) XNextEvent(display, &event);
}

}  // namespace

int main(int argc, char** argv) {
  bool close = argc == 3 && std::strcmp(argv[1], "close") == 0;
  bool swallow = argc == 2 && std::strcmp(argv[1], "swallow") == 0;
  if (!close && !swallow) {
    std::fprintf(stderr, "usage: %s close WINDOW | swallow\n", argv[0]);
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "%s: no display\n", argv[0]);
    return 1;
  }
  int status = close ? Close(display, std::strtoul(argv[2], nullptr, 0)) : Swallow(display);
  XCloseDisplay(display);
  return status;
}
