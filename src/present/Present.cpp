// Which parts of presenting are the game's own and where the picture goes; each part falls
// back to the library's way wherever what it relies on does not hold.
#include "Present.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "LostSegment.h"
#include "Parts.h"
#include "Render.h"

namespace present {

Placement placement{0, 0, 1};
int frameW = 0;
int frameH = 0;

}  // namespace present

namespace {

using present::frameH;
using present::frameW;
using present::placement;

unsigned leftToLibrary = 0;
unsigned inUse = presentSprites;
// Ready for the frames that the server's way hands on.
bool conversionReady = false;

bool Own(PresentPart part) { return (inUse & part) != 0; }

void CopyToScreen(BITMAP* buffer) {
#ifdef SUBWAVE_OWN_PRESENTING
  // The game's retrace wait has no round trip as vsync()'s has: wait for the server to read
  // the last frame out of the shared image before the library writes it.
  bool ordered = Own(presentRetrace);
  if (ordered) {
    library::XLock held;
    library::AwaitImageRead();
  }
#endif
  if (placement.scale == 1)
    blit(buffer, screen, 0, 0, placement.x, placement.y, frameW, frameH);
  else
    stretch_blit(buffer, screen, 0, 0, frameW, frameH, placement.x, placement.y,
                 frameW * placement.scale, frameH * placement.scale);
#ifdef SUBWAVE_OWN_PRESENTING
  // Sent now rather than with the input thread's next round trip.
  if (ordered) {
    library::XLock held;
    library::NoteImagePut();
    XFlush(library::XDisplay());
  }
#endif
}

const struct {
  const char* name;
  unsigned part;
} partNames[] = {{"background", presentBackground}, {"retrace", presentRetrace},
                 {"thread", presentThread},         {"conversion", presentConversion},
                 {"server", presentServer},         {"changes", presentChanges},
                 {"sprites", presentSprites}};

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

void LeaveToLibrary(unsigned parts) {
  leftToLibrary = parts;
  // The ships are drawn into the game's own buffer, whatever the screen.
  bool library = (parts & presentSprites) != 0;
  present::LeaveSpritesToLibrary(library);
  inUse = library ? inUse & ~presentSprites : inUse | presentSprites;
}

unsigned PresentPartsInUse() { return inUse; }

void TakeOverBackgroundThread() {
#ifdef SUBWAVE_OWN_PRESENTING
  if ((leftToLibrary & presentThread) || !library::KnownBuild() || !library::RunsBackgroundThread())
    return;
  present::InstallThread();
  inUse |= presentThread;
#endif
}

void PreparePresenting(int gameW, int gameH) {
  frameW = gameW;
  frameH = gameH;
  int scale = std::max(1, std::min(SCREEN_W / gameW, SCREEN_H / gameH));
  placement = {(SCREEN_W - gameW * scale) / 2, (SCREEN_H - gameH * scale) / 2, scale};
  inUse &= ~(presentRetrace | presentConversion | presentServer | presentChanges);
  conversionReady = false;
  present::PrepareChanges(false);
#ifdef SUBWAVE_OWN_PRESENTING
  // What the server held for the last mode goes with it.
  ReleaseServerPresenting();
  // The retrace wait, the conversion and the server's way all rest on the library's X state.
  if (!library::KnownBuild() || !library::LayoutMatches()) return;
  if (!(leftToLibrary & presentRetrace) && library::TimerInstalled()) {
    present::HookRetrace();
    inUse |= presentRetrace;
  }
  bool ownConversion = !(leftToLibrary & presentConversion);
  bool server = !(leftToLibrary & presentServer);
  // The server's colours are checked against the library's, which the conversion learns.
  bool converts = (ownConversion || server) && present::PrepareConversion();
  const std::uint32_t* colours = converts ? present::LibraryColours() : nullptr;
  if (server && (colours || present::ScreenTakesGamePixels()) &&
      PrepareServerPresenting(
          {gameW, gameH, placement, colours,
           ownConversion && colours ? present::ConvertToLibraryPixels : nullptr})) {
    inUse |= presentServer;
    if (!ServerConverts()) inUse |= presentConversion;
  } else if (ownConversion && converts) {
    inUse |= presentConversion;
  }
  conversionReady = ownConversion && converts;
  // The game's own ways know what the server holds; the library's do not.
  if ((inUse & (presentServer | presentConversion)) &&
      present::PrepareChanges(!(leftToLibrary & presentChanges)))
    inUse |= presentChanges;
  // A window mapped over the last one would keep its picture until an Expose.
  library::XLock held;
  library::RedrawWindow(0, 0, SCREEN_W, SCREEN_H);
  XFlush(library::XDisplay());
#endif
}

void PrepareBackground(BITMAP* background, bool coversEveryFrame) {
  inUse &= ~presentBackground;
  bool own = !(leftToLibrary & presentBackground) && coversEveryFrame;
  if (present::PrepareTiles(own ? background : nullptr)) inUse |= presentBackground;
}

void WaitForRetrace() {
#ifdef SUBWAVE_OWN_PRESENTING
  if (Own(presentRetrace)) {
    present::WaitForHookedRetrace();
    return;
  }
#endif
  vsync();
}

#ifdef SUBWAVE_OWN_PRESENTING
// The server refused its way in play: frames go by the game's conversion where it holds,
// else the library's, and this one whole.
void HandOnFromServer() {
  ReleaseServerPresenting();
  inUse &= ~presentServer;
  if (!conversionReady) inUse &= ~(presentConversion | presentChanges);
  present::ForgetShownFrame();
}
#endif

void PresentFrame(BITMAP* buffer) {
  // What the server showed from the lost segment may be gone with it.
  if (ReattachLostSegment()) present::ForgetShownFrame();
#ifdef SUBWAVE_OWN_PRESENTING
  if (Own(presentServer) && ServerRefused()) HandOnFromServer();
  if (Own(presentServer))
    PresentOnServer(buffer);
  else if (Own(presentConversion))
    present::PresentConverted(buffer);
  else
#endif
    CopyToScreen(buffer);
  if (!present::BackgroundCoversFrame()) clear_bitmap(buffer);
}

void PresentWholeNext() {
#ifdef SUBWAVE_OWN_PRESENTING
  present::ForgetShownFrame();
#endif
}

Placement FramePlacement() { return placement; }
