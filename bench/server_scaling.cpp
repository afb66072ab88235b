// What a full-screen frame costs the X server itself, each way it can reach the
// screen: the 480 x 360 frame scaled by RENDER with nearest filtering, or the
// frame scaled by the client and put from shared memory, as the game's own
// scaling does. Run under tests/xvfb-run.sh, which names the server's process.
// Usage: server_scaling scale|put [FRAMES]
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xrender.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The server's user and system CPU seconds so far.
double ServerSeconds() {
  const char* pid = std::getenv("XVFB_PID");
  if (!pid) return 0;
  FILE* f = std::fopen((std::string("/proc/") + pid + "/stat").c_str(), "r");
  if (!f) return 0;
  char line[1024];
  size_t n = std::fread(line, 1, sizeof line - 1, f);
  std::fclose(f);
  line[n] = '\0';
  const char* at = std::strrchr(line, ')');
  unsigned long user = 0, system = 0;
  // After the name: state, then fields 4 to 13; user and system time are 14 and 15.
  if (at)
    std::sscanf(at + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &user, &system);
  return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

}  // namespace

int main(int argc, char** argv) {
  bool scale = argc > 1 && std::strcmp(argv[1], "scale") == 0;
  int frames = argc > 2 ? std::atoi(argv[2]) : 300;
  Display* d = XOpenDisplay(nullptr);
  if (!d || !std::getenv("XVFB_PID")) {
    std::fprintf(stderr, "server_scaling: run it under tests/xvfb-run.sh\n");
    return 1;
  }
  int s = DefaultScreen(d), sw = DisplayWidth(d, s), sh = DisplayHeight(d, s);
  const int w = 480, h = 360, k = std::max(1, std::min(sw / w, sh / h));
  const int x = (sw - w * k) / 2, y = (sh - h * k) / 2;
  Window window = XCreateSimpleWindow(d, RootWindow(d, s), 0, 0, sw, sh, 0, 0, 0);
  XMapWindow(d, window);
  XSync(d, False);
  Visual* visual = DefaultVisual(d, s);
  int depth = DefaultDepth(d, s);
  GC gc = XCreateGC(d, window, 0, nullptr);
  // The image of the frame as it goes to the server: the game's size to be
  // scaled there, or already scaled.
  int iw = scale ? w : w * k, ih = scale ? h : h * k;
  XShmSegmentInfo shm{};
  XImage* image = XShmCreateImage(d, visual, depth, ZPixmap, nullptr, &shm, iw, ih);
  shm.shmid = shmget(IPC_PRIVATE, image->bytes_per_line * ih, IPC_CREAT | 0600);
  shm.shmaddr = image->data = static_cast<char*>(shmat(shm.shmid, nullptr, 0));
  shm.readOnly = True;
  XShmAttach(d, &shm);
  XSync(d, False);
  shmctl(shm.shmid, IPC_RMID, nullptr);
  for (int i = 0; i < image->bytes_per_line * ih; ++i) image->data[i] = static_cast<char>(i * 7);
  Pixmap pixmap = XCreatePixmap(d, window, w, h, depth);
  XRenderPictFormat* format = XRenderFindVisualFormat(d, visual);
  Picture frame = XRenderCreatePicture(d, pixmap, format, 0, nullptr);
  Picture target = XRenderCreatePicture(d, window, format, 0, nullptr);
  XTransform t{};
  t.matrix[0][0] = t.matrix[1][1] = XDoubleToFixed(1.0 / k);
  t.matrix[2][2] = XDoubleToFixed(1.0);
  XRenderSetPictureTransform(d, frame, &t);
  XRenderSetPictureFilter(d, frame, FilterNearest, nullptr, 0);

  double before = ServerSeconds();
  for (int i = 0; i < frames; ++i) {
    if (scale) {
      XShmPutImage(d, pixmap, gc, image, 0, 0, 0, 0, w, h, False);
      XRenderComposite(d, PictOpSrc, frame, None, target, 0, 0, 0, 0, x, y, w * k, h * k);
    } else {
      XShmPutImage(d, window, gc, image, 0, 0, x, y, w * k, h * k, False);
    }
    XSync(d, False);
  }
  double spent = ServerSeconds() - before;
  std::printf("%s: %d x %d by %d on %d x %d x %d, the server's CPU %.2f ms a frame (%d frames)\n",
              scale ? "scaled by the server" : "put scaled", w, h, k, sw, sh, depth,
              1000 * spent / frames, frames);
  XShmDetach(d, &shm);
  XCloseDisplay(d);
  shmdt(shm.shmaddr);
  return 0;
}
