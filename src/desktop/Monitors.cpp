// The monitors of the X screen, read from RandR or Xinerama, and the choice
// of the one that holds the game's window.
#include "Monitors.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xinerama.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>

namespace {

// Edges that only touch give 0 and a gap gives a negative length, so both are tested before
// multiplying: two negative lengths would otherwise make a positive area.
long Overlap(const Area& a, const Area& b) {
  long w = std::min(a.x + a.w, b.x + b.w) - std::max(a.x, b.x);
  long h = std::min(a.y + a.h, b.y + b.h) - std::max(a.y, b.y);
  return w > 0 && h > 0 ? w * h : 0;
}

// Returns 0 on any failure, which sends ReadMonitors on to Xinerama; the version is checked first
// because XRRGetMonitors needs RandR 1.5.
int ReadRandr(Display* d, Area* out, int max) {
  int event, error, major = 0, minor = 0;
  if (!XRRQueryExtension(d, &event, &error) || !XRRQueryVersion(d, &major, &minor) ||
      (major == 1 && minor < 5) || major < 1)
    return 0;
  int n = 0;
  // True asks for active monitors only.
  XRRMonitorInfo* info = XRRGetMonitors(d, DefaultRootWindow(d), True, &n);
  if (!info) return 0;
  int count = std::min(n, max);
  for (int i = 0; i < count; ++i) out[i] = {info[i].x, info[i].y, info[i].width, info[i].height};
  XRRFreeMonitors(info);
  return count;
}

// Xinerama's heads where it names more than `fewer`, else 0 and out as it was.
int ReadXinerama(Display* d, Area* out, int max, int fewer) {
  int event, error;
  if (!XineramaQueryExtension(d, &event, &error) || !XineramaIsActive(d)) return 0;
  int n = 0;
  XineramaScreenInfo* info = XineramaQueryScreens(d, &n);
  if (!info) return 0;
  int count = std::min(n, max);
  if (count <= fewer) count = 0;
  for (int i = 0; i < count; ++i)
    out[i] = {info[i].x_org, info[i].y_org, info[i].width, info[i].height};
  XFree(info);
  return count;
}

}  // namespace

int ReadMonitors(Display* d, Area* monitors, int max) {
  if (max <= 0) return 0;
  int count = ReadRandr(d, monitors, max);
  // Xinerama joining X screens has heads that RandR, which sees the first
  // screen alone, leaves out.
  count = std::max(count, ReadXinerama(d, monitors, max, count));
  if (count == 0) {
    // The root window's size now, which follows RandR where Xlib's does not.
    Window root;
    int x, y;
    unsigned w, h, border, depth;
    if (!XGetGeometry(d, DefaultRootWindow(d), &root, &x, &y, &w, &h, &border, &depth)) return 0;
    monitors[0] = {0, 0, static_cast<int>(w), static_cast<int>(h)};
    count = 1;
  }
  return count;
}

int PickMonitor(const Area* monitors, int count, const Area& window, int w, int h) {
  int best = -1;
  long most = 0;
  for (int i = 0; i < count; ++i) {
    const Area& m = monitors[i];
    if (m.w < w || m.h < h || m.w <= 0 || m.h <= 0) continue;
    long on = Overlap(m, window);
    // The first monitor that fits is taken even at overlap 0, and a tie keeps the earlier one.
    // With two 1920x1080 monitors side by side, a 400x800 window at x 1800, y 0 scores 96000, then
    // 224000, so index 1 wins.
    if (best < 0 || on > most) {
      best = i;
      most = on;
    }
  }
  return best;
}
