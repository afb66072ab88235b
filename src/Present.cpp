// Presenting a frame, the library's way or the game's own where the library's
// code is the cost. Each of the game's ways keeps the picture and the retrace
// it is shown at, and falls back to the library's way wherever the condition it
// relies on does not hold, or the library is not the one it was measured on.
#include "Present.h"

#include <allegro.h>
#ifdef ALLEGRO_WITH_XWINDOWS
#include <xalleg.h>
#endif
#include <pthread.h>
#include <semaphore.h>
#include <signal.h>
#if defined(__x86_64__) || defined(__i386__)
#include <tmmintrin.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "present/Render.h"

namespace {

unsigned leftToLibrary = 0;
unsigned inUse = 0;
Placement placement{0, 0, 1};
int frameW = 0;
int frameH = 0;
// The background picture known to have no see-through pixel, if any.
const BITMAP* opaqueBackground = nullptr;

bool Own(PresentPart part) { return (inUse & part) != 0; }

void Advance(timespec& t, long ns) {
  t.tv_nsec += ns;
  t.tv_sec += t.tv_nsec / 1'000'000'000;
  t.tv_nsec %= 1'000'000'000;
}

// The library's own copy of the frame to the screen, scaled by stretch_blit
// on a full screen larger than the game.
void CopyToScreen(BITMAP* buffer) {
  if (placement.scale == 1)
    blit(buffer, screen, 0, 0, placement.x, placement.y, frameW, frameH);
  else
    stretch_blit(buffer, screen, 0, 0, frameW, frameH, placement.x, placement.y,
                 frameW * placement.scale, frameH * placement.scale);
}

// The game's own ways stand in for code of Allegro 4.4.3 under X, read and
// measured there; any other library keeps its own ways.
bool LibraryIsTheOneMeasured() {
#if defined(ALLEGRO_WITH_XWINDOWS) && ALLEGRO_VERSION == 4 && ALLEGRO_SUB_VERSION == 4
  return std::strncmp(allegro_id, "Allegro 4.4.3,", 14) == 0;
#else
  return false;
#endif
}

#if defined(ALLEGRO_WITH_XWINDOWS) && defined(ALLEGRO_MULTITHREADED)
#define SUBWAVE_OWN_PRESENTING 1

// The library's background thread runs the X input handler and the sound
// mixer every 10 ms, but wakes every 1 ms to look at the clock: about 860
// wake-ups a second, each costing more on a virtual machine than the work.
// This thread runs the same functions under the same lock on the same 10 ms
// beat and sleeps in between: 1.45-1.8 points of a core less over three runs
// of SUBWAVE_BENCH_PARTS=1 scripts/bench (a 2 GHz Xeon virtual machine, a
// 24-bit Xvfb), where each part is left to the library alone.
namespace background {

constexpr int maxFunctions = 16;
constexpr long periodNs = 10'000'000;

bg_func functions[maxFunctions];
int functionCount = 0;
pthread_t thread;
pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
pthread_cond_t tick;     // on the monotonic clock: the next beat, or stopping
pthread_cond_t enabled;  // the main thread let the functions run again
int disabled = 0;
bool running = false;

bool Before(const timespec& a, const timespec& b) {
  return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

void* Run(void*) {
  // As the library's thread does: every signal goes to the game's own threads.
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, nullptr);
  timespec next;
  clock_gettime(CLOCK_MONOTONIC, &next);
  pthread_mutex_lock(&lock);
  while (running) {
    Advance(next, periodNs);
    while (running && pthread_cond_timedwait(&tick, &lock, &next) != ETIMEDOUT) {
    }
    while (running && disabled > 0) pthread_cond_wait(&enabled, &lock);
    if (!running) break;
    for (int i = 0; i < functionCount; ++i)
      if (functions[i]) functions[i](1);
    // Behind by more than a beat (a stopped process): no burst to catch up.
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    timespec late = next;
    Advance(late, periodNs);
    if (Before(late, now)) next = now;
  }
  pthread_mutex_unlock(&lock);
  return nullptr;
}

int Init() {
  pthread_condattr_t attr;
  pthread_condattr_init(&attr);
  pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
  pthread_cond_init(&tick, &attr);
  pthread_condattr_destroy(&attr);
  pthread_cond_init(&enabled, nullptr);
  for (bg_func& f : functions) f = nullptr;
  functionCount = 0;
  disabled = 0;
  running = true;
  if (pthread_create(&thread, nullptr, Run, nullptr) != 0) {
    running = false;
    return -1;
  }
  return 0;
}

void Exit() {
  pthread_mutex_lock(&lock);
  running = false;
  pthread_cond_broadcast(&tick);
  pthread_cond_broadcast(&enabled);
  pthread_mutex_unlock(&lock);
  // Never wait for oneself: an exit started by one of the functions.
  if (pthread_equal(pthread_self(), thread))
    pthread_detach(thread);
  else
    pthread_join(thread, nullptr);
}

void Disable() {
  pthread_mutex_lock(&lock);
  ++disabled;
  pthread_mutex_unlock(&lock);
}

void Enable() {
  pthread_mutex_lock(&lock);
  if (--disabled == 0) pthread_cond_broadcast(&enabled);
  pthread_mutex_unlock(&lock);
}

int Disabled() { return disabled; }

int Register(bg_func f) {
  Disable();
  int i = 0;
  while (i < maxFunctions && functions[i]) ++i;
  int result = -1;
  if (i < maxFunctions) {
    functions[i] = f;
    functionCount = std::max(functionCount, i + 1);
    result = 0;
  }
  Enable();
  return result;
}

int Unregister(bg_func f) {
  Disable();
  int result = -1;
  for (int i = 0; i < functionCount; ++i)
    if (functions[i] == f) {
      functions[i] = nullptr;
      result = 0;
      break;
    }
  while (functionCount > 0 && !functions[functionCount - 1]) --functionCount;
  Enable();
  return result;
}

}  // namespace background

// vsync() under X is an XSync, then rest(1) in a loop until the timer thread
// counts the next simulated retrace: about ten wake-ups a frame. The timer
// thread calls the retrace hook as it counts, and the wait sleeps until then:
// 1.9-2.2 points of a core less, measured as for the thread.
sem_t retraces;
bool retraceHooked = false;

void OnRetrace() { sem_post(&retraces); }

// What the library's own conversion makes of every 16-bit pixel on this
// screen. The frame's copy looks pixels up here, or computes sixteen at a time
// where the library's values have the shape its C routine gives them: red and
// blue widened to 8 bits by repeating their top bits, green the sum of a part
// for the pixel's low byte and one for its high byte. That is used only once it
// has been seen to give every one of the 65,536 pixels the library's value.
std::uint32_t converted[1 << 16];
bool vectorised = false;
// One row of the frame, converted, before it is widened for a scaled screen.
std::uint32_t scaledRow[4096];

#if defined(__x86_64__) || defined(__i386__)
#define SUBWAVE_VECTOR_CONVERSION 1
#define SUBWAVE_SSSE3 __attribute__((target("ssse3")))
#define SUBWAVE_SSSE3_INLINE SUBWAVE_SSSE3 __attribute__((always_inline)) inline

// Green's part from bits 5-7 and from bits 8-10 of the pixel.
alignas(16) std::uint8_t greenLow[16], greenHigh[16];

// Five bits to eight, the top ones repeated below them, in 16-bit lanes.
SUBWAVE_SSSE3_INLINE __m128i Widen5(__m128i v) {
  return _mm_or_si128(_mm_slli_epi16(v, 3), _mm_srli_epi16(v, 2));
}

// Three bits from each of sixteen pixels, one byte each.
SUBWAVE_SSSE3_INLINE __m128i Field3(__m128i a, __m128i c, int shift) {
  const __m128i low3 = _mm_set1_epi16(7);
  return _mm_packus_epi16(_mm_and_si128(_mm_srli_epi16(a, shift), low3),
                          _mm_and_si128(_mm_srli_epi16(c, shift), low3));
}

// Sixteen pixels a pass; n is a multiple of 16.
SUBWAVE_SSSE3 void ConvertVector(const std::uint16_t* src, std::uint32_t* dst, int n) {
  const __m128i low5 = _mm_set1_epi16(31), zero = _mm_setzero_si128();
  const __m128i gLow = _mm_load_si128(reinterpret_cast<const __m128i*>(greenLow));
  const __m128i gHigh = _mm_load_si128(reinterpret_cast<const __m128i*>(greenHigh));
  for (int x = 0; x < n; x += 16) {
    __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x));
    __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x + 8));
    __m128i b = _mm_packus_epi16(Widen5(_mm_and_si128(a, low5)), Widen5(_mm_and_si128(c, low5)));
    __m128i r = _mm_packus_epi16(Widen5(_mm_srli_epi16(a, 11)), Widen5(_mm_srli_epi16(c, 11)));
    __m128i g = _mm_add_epi8(_mm_shuffle_epi8(gLow, Field3(a, c, 5)),
                             _mm_shuffle_epi8(gHigh, Field3(a, c, 8)));
    __m128i gb0 = _mm_unpacklo_epi8(b, g), gb1 = _mm_unpackhi_epi8(b, g);
    __m128i r0 = _mm_unpacklo_epi8(r, zero), r1 = _mm_unpackhi_epi8(r, zero);
    auto* out = reinterpret_cast<__m128i*>(dst + x);
    _mm_storeu_si128(out, _mm_unpacklo_epi16(gb0, r0));
    _mm_storeu_si128(out + 1, _mm_unpackhi_epi16(gb0, r0));
    _mm_storeu_si128(out + 2, _mm_unpacklo_epi16(gb1, r1));
    _mm_storeu_si128(out + 3, _mm_unpackhi_epi16(gb1, r1));
  }
}

bool LearnVectorTables() {
  if (!__builtin_cpu_supports("ssse3")) return false;
  for (int i = 0; i < 16; ++i) {
    greenLow[i] = static_cast<std::uint8_t>(converted[(i & 7) << 5] >> 8);
    greenHigh[i] = static_cast<std::uint8_t>(converted[(i & 7) << 8] >> 8);
  }
  // A row at a time, through the scaled row's space.
  constexpr int row = 1024;
  static std::uint16_t values[row];
  static_assert(sizeof scaledRow / sizeof scaledRow[0] >= row, "room for one row");
  for (int first = 0; first < (1 << 16); first += row) {
    for (int i = 0; i < row; ++i) values[i] = static_cast<std::uint16_t>(first + i);
    ConvertVector(values, scaledRow, row);
    if (std::memcmp(scaledRow, converted + first, row * sizeof scaledRow[0]) != 0) return false;
  }
  return true;
}
#endif

// Whether this screen is the library's 16-bit copy of a 32-bit X image, which
// the library converts on every copy to the screen; the game then writes the X
// image itself and leaves the copy alone.
bool ConvertedScreen() {
  return gfx_driver &&
         (gfx_driver->id == GFX_XWINDOWS || gfx_driver->id == GFX_XWINDOWS_FULLSCREEN) &&
         bitmap_color_depth(screen) == 16 && _xwin.ximage && _xwin.ximage->bits_per_pixel == 32 &&
         _xwin.fast_visual_depth == 32 && !_xwin.matching_formats && _xwin.screen_to_buffer &&
         _xwin.buffer_line && _xwin.screen_line && _xwin.scroll_x == 0 && _xwin.scroll_y == 0 &&
         _xwin.virtual_width == SCREEN_W && _xwin.virtual_height == SCREEN_H &&
         (1 << 16) <= SCREEN_W * SCREEN_H;
}

// Whether this screen is the library's 16-bit image of a 5-6-5 X server, which
// the library hands the server as it is.
bool UnconvertedScreen() {
  return gfx_driver &&
         (gfx_driver->id == GFX_XWINDOWS || gfx_driver->id == GFX_XWINDOWS_FULLSCREEN) &&
         bitmap_color_depth(screen) == 16 && _xwin.ximage && _xwin.matching_formats &&
         _xwin.window_depth == 16 && _xwin.visual && _xwin.visual->red_mask == 0xf800 &&
         _xwin.visual->green_mask == 0x07e0 && _xwin.visual->blue_mask == 0x001f &&
         _xwin.scroll_x == 0 && _xwin.scroll_y == 0 && _xwin.virtual_width == SCREEN_W &&
         _xwin.virtual_height == SCREEN_H;
}

// Runs every 16-bit value through the library's own conversion for this
// screen, in the first rows of its copy of the screen, then makes those rows
// black again in both, as setting the mode left them. Nothing reaches the
// window meanwhile: the X lock keeps the library's redraws out.
void LearnConversion() {
  XLOCK();
  int rows = ((1 << 16) + SCREEN_W - 1) / SCREEN_W;
  for (int v = 0; v < (1 << 16); ++v)
    reinterpret_cast<std::uint16_t*>(_xwin.screen_line[v / SCREEN_W])[v % SCREEN_W] =
        static_cast<std::uint16_t>(v);
  _xwin.screen_to_buffer(0, 0, SCREEN_W, rows);
  for (int v = 0; v < (1 << 16); ++v)
    converted[v] = reinterpret_cast<std::uint32_t*>(_xwin.buffer_line[v / SCREEN_W])[v % SCREEN_W];
  for (int y = 0; y < rows; ++y) std::memset(_xwin.screen_line[y], 0, SCREEN_W * 2);
  _xwin.screen_to_buffer(0, 0, SCREEN_W, rows);
  XUNLOCK();
#ifdef SUBWAVE_VECTOR_CONVERSION
  vectorised = LearnVectorTables();
#endif
}

void ConvertRow(const std::uint16_t* src, std::uint32_t* dst, int n) {
  int x = 0;
#ifdef SUBWAVE_VECTOR_CONVERSION
  if (vectorised) {
    x = n & ~15;
    ConvertVector(src, dst, x);
  }
#endif
  for (; x < n; ++x) dst[x] = converted[src[x]];
}

// The library converts the frame from the game's buffer into its own 16-bit
// copy of the screen, then from that copy into the X image, and for a scaled
// full screen stretches it first: here it is one pass from the buffer into the
// X image, scaled as it goes, and a round trip to the server only when it may
// still be reading the last frame. 1.6-1.75 points of a core less in the
// window, measured as for the thread; bench/game_bench.cpp times one frame each way,
// in the window and full screen at 1920 x 1080.
// The request that put the last frame on the screen.
unsigned long lastPut = 0;

void PresentOwn(BITMAP* buffer) {
  XLOCK();
  // The server must have read the last frame out of the shared image before
  // it is written again. vsync() made sure of it with a round trip every
  // frame; the library's input thread makes one every 10 ms anyway, and after
  // it, as after any reply, Xlib knows which requests the server has done.
  if (LastKnownRequestProcessed(_xwin.display) < lastPut) XSync(_xwin.display, False);
  int k = placement.scale, w = frameW * k;
  for (int y = 0; y < frameH; ++y) {
    const auto* src = reinterpret_cast<const std::uint16_t*>(buffer->line[y]);
    int top = placement.y + y * k;
    auto* dst = reinterpret_cast<std::uint32_t*>(_xwin.buffer_line[top]) + placement.x;
    if (k == 1) {
      ConvertRow(src, dst, frameW);
      continue;
    }
    ConvertRow(src, scaledRow, frameW);
    for (int x = 0, at = 0; x < frameW; ++x)
      for (int j = 0; j < k; ++j) dst[at++] = scaledRow[x];
    for (int j = 1; j < k; ++j)
      std::memcpy(reinterpret_cast<std::uint32_t*>(_xwin.buffer_line[top + j]) + placement.x, dst,
                  w * sizeof(std::uint32_t));
  }
  _xwin_window_redrawer(placement.x, placement.y, w, frameH * k);
  lastPut = NextRequest(_xwin.display) - 1;
  XFlush(_xwin.display);
  XUNLOCK();
}

#endif

}  // namespace

namespace {

const struct {
  const char* name;
  unsigned part;
} partNames[] = {{"background", presentBackground},
                 {"retrace", presentRetrace},
                 {"thread", presentThread},
                 {"conversion", presentConversion},
                 {"server", presentServer}};

}  // namespace

unsigned PresentPartsNamed(const char* names) {
  unsigned parts = 0;
  for (const char* at = names; *at;) {
    std::size_t n = std::strcspn(at, ",");
    if (n == 3 && std::strncmp(at, "all", 3) == 0) parts |= presentAll;
    for (const auto& known : partNames)
      if (std::strlen(known.name) == n && std::strncmp(at, known.name, n) == 0) parts |= known.part;
    at += n;
    if (*at == ',') ++at;
  }
  return parts;
}

void DescribePresentParts(unsigned parts, char* out, std::size_t size) {
  std::size_t used = 0;
  out[0] = '\0';
  for (const auto& known : partNames)
    if ((parts & known.part) && used < size)
      used += std::snprintf(out + used, size - used, "%s%s", used ? "," : "", known.name);
  if (used == 0) std::snprintf(out, size, "none");
}

void LeaveToLibrary(unsigned parts) { leftToLibrary = parts; }

unsigned PresentPartsInUse() { return inUse; }

void TakeOverBackgroundThread() {
#ifdef SUBWAVE_OWN_PRESENTING
  if ((leftToLibrary & presentThread) || !LibraryIsTheOneMeasured() ||
      !_bg_man_pthreads.multi_threaded)
    return;
  // The library starts its background manager through this table when it
  // starts, and calls nothing of its own thread but through it.
  _bg_man_pthreads.init = background::Init;
  _bg_man_pthreads.exit = background::Exit;
  _bg_man_pthreads.register_func = background::Register;
  _bg_man_pthreads.unregister_func = background::Unregister;
  _bg_man_pthreads.enable_interrupts = background::Enable;
  _bg_man_pthreads.disable_interrupts = background::Disable;
  _bg_man_pthreads.interrupts_disabled = background::Disabled;
  inUse |= presentThread;
#endif
}

void PreparePresenting(int gameW, int gameH) {
  frameW = gameW;
  frameH = gameH;
  int scale = std::max(1, std::min(SCREEN_W / gameW, SCREEN_H / gameH));
  placement = {(SCREEN_W - gameW * scale) / 2, (SCREEN_H - gameH * scale) / 2, scale};
  inUse &= ~(presentRetrace | presentConversion | presentServer);
#ifdef SUBWAVE_OWN_PRESENTING
  if (!LibraryIsTheOneMeasured()) return;
  ReleaseServerPresenting();
  if (!(leftToLibrary & presentRetrace) && _timer_installed) {
    if (!retraceHooked) sem_init(&retraces, 0, 0);
    retraceHooked = true;
    retrace_proc = OnRetrace;
    inUse |= presentRetrace;
  }
  bool convertible =
      ConvertedScreen() && gameW <= static_cast<int>(sizeof scaledRow / sizeof scaledRow[0]);
  bool ownConversion = convertible && !(leftToLibrary & presentConversion);
  bool server = !(leftToLibrary & presentServer) && (convertible || UnconvertedScreen());
  // The server's colours are checked against the library's as learned here.
  if (ownConversion || (server && convertible)) LearnConversion();
  if (server && PrepareServerPresenting({gameW, gameH, placement, convertible ? converted : nullptr,
                                         ownConversion ? ConvertRow : nullptr})) {
    inUse |= presentServer;
    if (!ServerConverts()) inUse |= presentConversion;
  } else if (ownConversion) {
    inUse |= presentConversion;
  }
#endif
}

void PrepareBackground(BITMAP* background) {
  inUse &= ~presentBackground;
  opaqueBackground = nullptr;
  if (!background || (leftToLibrary & presentBackground)) return;
  // draw_sprite skips the mask colour; without any, blit draws the same
  // tiles, and since they cover the whole buffer the clear after each frame
  // is work nobody sees: 2.4-2.7 points of a core less, measured as for the
  // background thread.
  int mask = bitmap_mask_color(background);
  for (int y = 0; y < background->h; ++y)
    for (int x = 0; x < background->w; ++x)
      if (getpixel(background, x, y) == mask) return;
  opaqueBackground = background;
  inUse |= presentBackground;
}

void DrawTile(BITMAP* dest, BITMAP* tile, int x, int y) {
  if (tile == opaqueBackground)
    blit(tile, dest, 0, 0, x, y, tile->w, tile->h);
  else
    draw_sprite(dest, tile, x, y);
}

void WaitForRetrace() {
#ifdef SUBWAVE_OWN_PRESENTING
  if (Own(presentRetrace)) {
    // Counts left from earlier frames are retraces gone by: vsync() waits for
    // the next one. A timer that stopped counting costs a tenth of a second.
    while (sem_trywait(&retraces) == 0) {
    }
    timespec until;
    clock_gettime(CLOCK_REALTIME, &until);
    Advance(until, 100'000'000);
    while (sem_timedwait(&retraces, &until) != 0 && errno == EINTR) {
    }
    return;
  }
#endif
  vsync();
}

void PresentFrame(BITMAP* buffer) {
#ifdef SUBWAVE_OWN_PRESENTING
  if (Own(presentServer))
    PresentOnServer(buffer);
  else if (Own(presentConversion))
    PresentOwn(buffer);
  else
#endif
    CopyToScreen(buffer);
  if (!opaqueBackground) clear_bitmap(buffer);
}

Placement FramePlacement() { return placement; }
