// The X server's own scaling and conversion of the game's frame through RENDER: the frame
// crosses at the game's size (bench/RESULTS.md, "The server scales").
#include "Render.h"

#include <allegro.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

#if defined(ALLEGRO_WITH_XWINDOWS) && defined(ALLEGRO_XWINDOWS_WITH_SHM)
#include <X11/extensions/Xrender.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include "Desktop.h"
#include "Parts.h"

namespace {

// What one screen mode has made on the server and here.
struct Resources {
  Pixmap pixmap = None;     // the frame at the game's size
  Picture frame = None;     // that pixmap, scaled by its transform
  Picture window = None;    // the game's window
  XImage* image = nullptr;  // the frame's pixels on the way
  XShmSegmentInfo shm{};    // the image's memory, where shared
  bool shared = false;
  GC gc = None;
} resources;

bool serverWayActive = false;
bool sendsOwnPixels = false;  // the game's own 16-bit pixels go to the server
ServerFrame lastShown{};
void (*convertRow)(const std::uint16_t*, std::uint32_t*, int) = nullptr;
// The puts from the shared image: the last must be done before the image is
// written again.
library::ImagePuts framePuts;
// The library's own redraw of its window, which ours stands in for.
library::Redrawer libraryRedrawer = nullptr;
bool releaseAtExit = false;
// What an error of the server's way is known by, and whether one came: read
// by the error handler, which may run on the library's input thread.
std::atomic<int> renderOpcode{0};
std::atomic<unsigned long> firstSent{0};
std::atomic<unsigned long> lastSent{0};
std::atomic<bool> refused{false};

// Whether the server's conversion of 5-6-5 pixels is known, and its verdict.
bool colourChecked = false;
bool colourMatches = false;

// Errors of the requests made while preparing are the game's to handle: they
// mean a fall-back, not a lost display.
bool requestFailed = false;
int NoteFailure(Display*, XErrorEvent*) {
  requestFailed = true;
  return 0;
}

// Runs f's requests with their errors noted, not fatal; true where none failed. Under the X
// lock, so the library's input thread meets none of them.
template <typename F>
bool Checked(F f) {
  Display* d = library::XDisplay();
  // Errors of earlier requests still go to the game's own handler.
  XSync(d, False);
  requestFailed = false;
  auto* previous = XSetErrorHandler(NoteFailure);
  bool ok = f();
  XSync(d, False);
  XSetErrorHandler(previous);
  return ok && !requestFailed;
}

XRenderPictFormat* Format565() {
  XRenderPictFormat want{};
  want.type = PictTypeDirect;
  want.depth = 16;
  want.direct.red = 11;
  want.direct.redMask = 0x1f;
  want.direct.green = 5;
  want.direct.greenMask = 0x3f;
  want.direct.blue = 0;
  want.direct.blueMask = 0x1f;
  want.direct.alphaMask = 0;
  unsigned long mask = PictFormatType | PictFormatDepth | PictFormatRed | PictFormatRedMask |
                       PictFormatGreen | PictFormatGreenMask | PictFormatBlue | PictFormatBlueMask |
                       PictFormatAlphaMask;
  return XRenderFindFormat(library::XDisplay(), mask, &want, 0);
}

// Whether the server stores pixmaps of this depth at this many bits a pixel.
bool PixmapFormat(int depth, int bitsPerPixel) {
  int n = 0;
  XPixmapFormatValues* formats = XListPixmapFormats(library::XDisplay(), &n);
  bool found = false;
  for (int i = 0; i < n; ++i)
    found = found || (formats[i].depth == depth && formats[i].bits_per_pixel == bitsPerPixel);
  if (formats) XFree(formats);
  return found;
}

std::uint32_t PixelOf(XImage* image, int x, int y) {
  return static_cast<std::uint32_t>(XGetPixel(image, x, y));
}

// Every 16-bit value through the server's own conversion into the window's
// format, read back from a scratch pixmap and held against the library's.
bool ServerColoursMatch(XRenderPictFormat* source, XRenderPictFormat* target,
                        const std::uint32_t* library) {
  Display* d = library::XDisplay();
  constexpr int side = 256;
  bool same = false;
  XImage* pattern = XCreateImage(d, nullptr, 16, ZPixmap, 0, nullptr, side, side, 32, 0);
  if (!pattern) return false;
  pattern->data = static_cast<char*>(std::malloc(pattern->bytes_per_line * side));
  if (!pattern->data) {
    XDestroyImage(pattern);
    return false;
  }
  for (int v = 0; v < side * side; ++v) XPutPixel(pattern, v % side, v / side, v);
  Pixmap from = None, to = None;
  Picture fromPicture = None, toPicture = None;
  GC gc = None;
  XImage* back = nullptr;
  bool done = Checked([&] {
    from = XCreatePixmap(d, library::GameWindow(), side, side, 16);
    to = XCreatePixmap(d, library::GameWindow(), side, side, library::WindowDepth());
    gc = XCreateGC(d, from, 0, nullptr);
    XPutImage(d, from, gc, pattern, 0, 0, 0, 0, side, side);
    fromPicture = XRenderCreatePicture(d, from, source, 0, nullptr);
    toPicture = XRenderCreatePicture(d, to, target, 0, nullptr);
    XRenderComposite(d, PictOpSrc, fromPicture, None, toPicture, 0, 0, 0, 0, 0, 0, side, side);
    return true;
  });
  if (done)
    done = Checked([&] {
      back = XGetImage(d, to, 0, 0, side, side, AllPlanes, ZPixmap);
      return back != nullptr;
    });
  if (done) {
    same = true;
    for (int v = 0; v < side * side && same; ++v)
      same = PixelOf(back, v % side, v / side) == (library ? library[v] : std::uint32_t(v));
  }
  if (back) XDestroyImage(back);
  Checked([&] {
    if (fromPicture) XRenderFreePicture(d, fromPicture);
    if (toPicture) XRenderFreePicture(d, toPicture);
    if (gc) XFreeGC(d, gc);
    if (from) XFreePixmap(d, from);
    if (to) XFreePixmap(d, to);
    return true;
  });
  XDestroyImage(pattern);
  return same;
}

void Release() {
  Display* d = library::XDisplay();
  if (serverWayActive && libraryRedrawer) library::ReplaceRedrawer(libraryRedrawer);
  serverWayActive = false;
  // A lost display takes everything with it; any request now would fail.
  bool reachable = d && !DisplayLost();
  if (reachable)
    Checked([&] {
      if (resources.shared) XShmDetach(d, &resources.shm);
      if (resources.frame) XRenderFreePicture(d, resources.frame);
      if (resources.window) XRenderFreePicture(d, resources.window);
      if (resources.gc) XFreeGC(d, resources.gc);
      if (resources.pixmap) XFreePixmap(d, resources.pixmap);
      return true;
    });
  if (resources.image) {
    if (resources.shared) {
      shmdt(resources.shm.shmaddr);
      resources.image->data = nullptr;
    }
    XDestroyImage(resources.image);
  }
  resources = Resources{};
}

void ReleaseAtExit() {
  library::XLock held;
  Release();
}

// The frame's image, in shared memory where the server takes it, else in ours.
bool MakeImage(int depth, int w, int h) {
  Display* d = library::XDisplay();
  int major, minor;
  Bool pixmaps;
  // The library's own verdict too: a display elsewhere would attach another
  // machine's segment of the same number.
  if (library::SharedSegment() && XShmQueryVersion(d, &major, &minor, &pixmaps)) {
    resources.image = XShmCreateImage(d, nullptr, depth, ZPixmap, nullptr, &resources.shm, w, h);
    if (resources.image) {
      resources.shm.shmid =
          shmget(IPC_PRIVATE, resources.image->bytes_per_line * h, IPC_CREAT | 0600);
      if (resources.shm.shmid != -1) {
        resources.shm.shmaddr = static_cast<char*>(shmat(resources.shm.shmid, nullptr, 0));
        if (resources.shm.shmaddr != reinterpret_cast<char*>(-1)) {
          resources.image->data = resources.shm.shmaddr;
          resources.shm.readOnly = True;
          resources.shared = Checked([&] { return XShmAttach(d, &resources.shm) != 0; });
          if (!resources.shared) {
            shmdt(resources.shm.shmaddr);
            resources.image->data = nullptr;
          }
        }
        // Once attached, the segment goes when the last of the two lets go,
        // however the game ends.
        shmctl(resources.shm.shmid, IPC_RMID, nullptr);
      }
      if (resources.shared) return true;
      XDestroyImage(resources.image);
      resources.image = nullptr;
    }
  }
  // A display elsewhere, or one without MIT-SHM: plain XPutImage.
  resources.image = XCreateImage(d, nullptr, depth, ZPixmap, 0, nullptr, w, h, 32, 0);
  if (!resources.image) return false;
  resources.image->data = static_cast<char*>(std::calloc(resources.image->bytes_per_line, h));
  return resources.image->data != nullptr;
}

// Shows an area of the last frame sent, by default all of it, with the
// window's own black around it.
void Composite(int x = 0, int y = 0, int w = lastShown.w, int h = lastShown.h) {
  int k = lastShown.at.scale;
  XRenderComposite(library::XDisplay(), PictOpSrc, resources.frame, None, resources.window, x * k,
                   y * k, 0, 0, lastShown.at.x + x * k, lastShown.at.y + y * k, w * k, h * k);
}

// The library redraws its window from its own image on an Expose; with the
// frames on the server, the last one is shown again instead.
void Redraw(int x, int y, int w, int h) {
  if (!serverWayActive || !library::StateIsOfScreen()) {
    if (libraryRedrawer) libraryRedrawer(x, y, w, h);
    return;
  }
  Composite();
  XFlush(library::XDisplay());
}

bool Make(const ServerFrame& frame) {
  Display* d = library::XDisplay();
  int base, error;
  if (!d || library::GameWindow() == None || !XRenderQueryExtension(d, &base, &error)) return false;
  int opcode = 0, firstEvent, firstError;
  if (XQueryExtension(d, "RENDER", &opcode, &firstEvent, &firstError)) renderOpcode.store(opcode);
  int major = 0, minor = 0;
  // Transforms and filters came with RENDER 0.6.
  if (!XRenderQueryVersion(d, &major, &minor) || (major == 0 && minor < 6)) return false;
  XRenderPictFormat* target = XRenderFindVisualFormat(d, library::WindowVisual());
  if (!target) return false;
  XRenderPictFormat* source565 = PixmapFormat(16, 16) ? Format565() : nullptr;
  if (!colourChecked && source565) {
    colourMatches = ServerColoursMatch(source565, target, frame.libraryColours);
    colourChecked = true;
  }
  sendsOwnPixels = source565 && colourMatches;
  // Frames the game converts itself go straight into the library's image
  // where nothing is to be scaled: one copy fewer on the server.
  if (!sendsOwnPixels && (frame.at.scale == 1 || !frame.convertRow || !frame.libraryColours ||
                          library::WindowDepth() < 24 || !PixmapFormat(library::WindowDepth(), 32)))
    return false;
  int depth = sendsOwnPixels ? 16 : library::WindowDepth();
  XRenderPictFormat* source = sendsOwnPixels ? source565 : target;
  if (!MakeImage(depth, frame.w, frame.h)) return false;
  if (resources.image->bits_per_pixel != (sendsOwnPixels ? 16 : 32) ||
      resources.image->byte_order != LSBFirst)
    return false;
  int k = frame.at.scale;
  return Checked([&] {
    resources.pixmap = XCreatePixmap(d, library::GameWindow(), frame.w, frame.h, depth);
    XGCValues values{};
    values.graphics_exposures = False;
    resources.gc = XCreateGC(d, resources.pixmap, GCGraphicsExposures, &values);
    // Black until the first frame, as the library's own image starts.
    XSetForeground(d, resources.gc, 0);
    XFillRectangle(d, resources.pixmap, resources.gc, 0, 0, frame.w, frame.h);
    resources.frame = XRenderCreatePicture(d, resources.pixmap, source, 0, nullptr);
    resources.window = XRenderCreatePicture(d, library::GameWindow(), target, 0, nullptr);
    if (k > 1) {
      XTransform scale{};
      scale.matrix[0][0] = XDoubleToFixed(1.0 / k);
      scale.matrix[1][1] = XDoubleToFixed(1.0 / k);
      scale.matrix[2][2] = XDoubleToFixed(1.0);
      XRenderSetPictureTransform(d, resources.frame, &scale);
      XRenderSetPictureFilter(d, resources.frame, FilterNearest, nullptr, 0);
    }
    XClearWindow(d, library::GameWindow());
    return true;
  });
}

// Makes the server's way for frame and starts it, or leaves nothing made.
bool Start(const ServerFrame& frame) {
  library::XLock held;
  Release();
  lastShown = frame;
  convertRow = frame.convertRow;
  // A new pixmap holds no frame yet.
  present::ForgetShownFrame();
  framePuts.Forget();
  refused.store(false);
  firstSent.store(0);
  lastSent.store(0);
  bool ok = Make(frame);
  if (ok) {
    library::Redrawer replaced = library::ReplaceRedrawer(Redraw);
    if (!libraryRedrawer) libraryRedrawer = replaced;
    serverWayActive = true;
    Composite();
    XFlush(library::XDisplay());
  } else {
    Release();
  }
  return ok;
}

}  // namespace

bool PrepareServerPresenting(const ServerFrame& frame) {
  bool ok = Start(frame);
  if (ok && !releaseAtExit) {
    // Before the library's own shutdown, which was registered earlier.
    std::atexit(ReleaseAtExit);
    releaseAtExit = true;
  }
  return ok;
}

void PresentOnServer(BITMAP* buffer) {
  Display* d = library::XDisplay();
  present::Area areas[present::maxAreas];
  int count = present::ChangedAreas(buffer, areas);
  if (count == 0) return;
  library::XLock held;
  // The server must have read the last frame out of the shared image before it is rewritten.
  framePuts.AwaitRead(d, resources.shared);
  firstSent.store(NextRequest(d));
  char* data = resources.image->data;
  int line = resources.image->bytes_per_line;
  for (int i = 0; i < count; ++i) {
    const present::Area& a = areas[i];
    for (int y = a.y; y < a.y + a.h; ++y) {
      const auto* src = reinterpret_cast<const std::uint16_t*>(buffer->line[y]) + a.x;
      char* dst = data + static_cast<long>(y) * line;
      if (sendsOwnPixels)
        std::memcpy(reinterpret_cast<std::uint16_t*>(dst) + a.x, src, a.w * sizeof(std::uint16_t));
      else
        convertRow(src, reinterpret_cast<std::uint32_t*>(dst) + a.x, a.w);
    }
    if (resources.shared)
      XShmPutImage(d, resources.pixmap, resources.gc, resources.image, a.x, a.y, a.x, a.y, a.w, a.h,
                   False);
    else
      XPutImage(d, resources.pixmap, resources.gc, resources.image, a.x, a.y, a.x, a.y, a.w, a.h);
    Composite(a.x, a.y, a.w, a.h);
  }
  lastSent.store(framePuts.NotePut(d));
  XFlush(d);
}

void ReleaseServerPresenting() {
  // Nothing made: nothing to ask of a library whose state may not be the one we know.
  if (!serverWayActive && !resources.image && resources.pixmap == None) return;
  library::XLock held;
  Release();
}

bool ServerPresentingRefused(int requestCode, unsigned long resource, unsigned long serial) {
  if (!serverWayActive) return false;
  bool ours = (renderOpcode.load() != 0 && requestCode == renderOpcode.load()) ||
              (resource != None && (resource == resources.pixmap || resource == resources.frame ||
                                    resource == resources.window ||
                                    (resources.gc && resource == XGContextFromGC(resources.gc)) ||
                                    (resources.shared && resource == resources.shm.shmseg))) ||
              (serial >= firstSent.load() && serial <= lastSent.load() && firstSent.load() != 0);
  if (ours) refused.store(true);
  return ours;
}

bool ServerRefused() { return serverWayActive && refused.load(); }

ServerResources ServerResourceIds() {
  return {resources.pixmap, resources.frame, resources.window,
          resources.shared ? resources.shm.shmseg : 0};
}

bool ServerConverts() { return serverWayActive && sendsOwnPixels; }

bool ServerSharesMemory() { return serverWayActive && resources.shared; }

#else

bool PrepareServerPresenting(const ServerFrame&) { return false; }
void PresentOnServer(BITMAP*) {}
bool ServerPresentingRefused(int, unsigned long, unsigned long) { return false; }
bool ServerRefused() { return false; }
ServerResources ServerResourceIds() { return {0, 0, 0, 0}; }
void ReleaseServerPresenting() {}
bool ServerConverts() { return false; }
bool ServerSharesMemory() { return false; }

#endif
