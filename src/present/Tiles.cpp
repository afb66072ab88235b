// The game's own drawing of the background tiles: by blit where the picture is opaque, and
// only where the last frame drew over them while they stand still.
#include <algorithm>

#include "Draw.h"
#include "Parts.h"

// draw_sprite tests every pixel and the clear is work nobody sees (bench/RESULTS.md,
// "The background tiles").
namespace {

// The background picture known to have no see-through pixel, if any.
const BITMAP* opaqueBackground = nullptr;

constexpr int maxTiles = 9;
constexpr int maxDrawn = 48;

// The frame whose drawing over its tiles is followed, and what of it is known.
BITMAP* followedFrame = nullptr;
Corner corners[maxTiles];
int cornerCount = 0;
// The areas drawn over the tiles since they were drawn; more than fit are
// not kept, and the next frame's tiles are drawn whole.
present::Area drawn[maxDrawn];
int drawnCount = 0;
bool overflow = false;
// Between DrawTiles and FrameDrawn, written by nothing but its own drawing.
bool composing = false;
// Inside one drawing of the frame (its tiles, or a drawing clipped to the area
// it named): its lines are the frame's own.
bool drawing = false;
// Drawn to the end, and written by nothing since: the frame is its tiles but
// for the areas drawn over them.
bool frameIntact = false;

// Where each row of the frame may differ from the frame last presented from
// it, unless it may anywhere.
present::Span rowsDrawn[present::maxFrameH];
bool everyRow = true;

void FrameLineWritten(BITMAP* bmp) {
  // Written through the library outside the frame's own drawing: the frame
  // is no longer what its tiles and areas say.
  if (bmp == followedFrame && !drawing) {
    composing = frameIntact = false;
    everyRow = true;
  }
}

void MarkDrawn(const present::Area& a) {
  for (int y = a.y; y < a.y + a.h; ++y) {
    present::Span& s = rowsDrawn[y];
    s.x0 = std::min(s.x0, a.x);
    s.x1 = std::max(s.x1, a.x + a.w);
  }
}

// The game's own kind of frame, whole and unclipped, each line written through the library
// watched.
bool Followable(BITMAP* dest, int count) {
  return count <= maxTiles && is_memory_bitmap(dest) && !is_sub_bitmap(dest) &&
         dest->h <= present::maxFrameH && dest->clip && dest->cl == 0 && dest->ct == 0 &&
         dest->cr == dest->w && dest->cb == dest->h &&
         library::WatchLines(dest, library::Watched::frames, FrameLineWritten);
}

void DrawEachTile(BITMAP* dest, BITMAP* tile, const Corner* at, int count) {
  for (int i = 0; i < count; ++i) {
    if (tile == opaqueBackground)
      blit(tile, dest, 0, 0, at[i].x, at[i].y, tile->w, tile->h);
    else
      draw_sprite(dest, tile, at[i].x, at[i].y);
  }
}

bool SameCorners(const Corner* at, int count) {
  if (count != cornerCount) return false;
  for (int i = 0; i < count; ++i)
    if (at[i].x != corners[i].x || at[i].y != corners[i].y) return false;
  return true;
}

}  // namespace

bool present::PrepareTiles(BITMAP* background) {
  opaqueBackground = nullptr;
  followedFrame = nullptr;
  composing = drawing = frameIntact = false;
  if (!background) return false;
  // draw_sprite skips the mask colour; without any, blit draws the same tiles.
  int mask = bitmap_mask_color(background);
  for (int y = 0; y < background->h; ++y)
    for (int x = 0; x < background->w; ++x)
      if (getpixel(background, x, y) == mask) return false;
  opaqueBackground = background;
  return true;
}

bool present::BackgroundCoversFrame() { return opaqueBackground != nullptr; }

void DrawTiles(BITMAP* dest, BITMAP* tile, const Corner* at, int count) {
  // A frame left unfinished may keep the clip of its last drawing: undone first.
  DrawingDone(dest);
  composing = false;
  if (!tile || tile != opaqueBackground || !Followable(dest, count)) {
    if (dest == followedFrame) followedFrame = nullptr;
    DrawEachTile(dest, tile, at, count);
    return;
  }
  if (dest != followedFrame) {
    followedFrame = dest;
    frameIntact = false;
    everyRow = true;
  }
  bool again = frameIntact && !overflow && SameCorners(at, count);
  // The tiles' own lines are the frame's drawing.
  drawing = true;
  frameIntact = false;
  if (again) {
    // The same tiles, drawn again only where the last frame covered them:
    // each area's pixels come out as the whole tiles would leave them.
    for (int i = 0; i < drawnCount; ++i) {
      const present::Area& a = drawn[i];
      set_clip_rect(dest, a.x, a.y, a.x + a.w - 1, a.y + a.h - 1);
      DrawEachTile(dest, tile, at, count);
      MarkDrawn(a);
    }
    set_clip_rect(dest, 0, 0, dest->w - 1, dest->h - 1);
  } else {
    DrawEachTile(dest, tile, at, count);
    everyRow = true;
  }
  drawing = false;
  composing = true;
  std::copy(at, at + count, corners);
  cornerCount = count;
  drawnCount = 0;
  overflow = false;
}

bool DrawingWithin(BITMAP* dest, int x0, int y0, int x1, int y1) {
  if (x0 > x1) std::swap(x0, x1);
  if (y0 > y1) std::swap(y0, y1);
  bool followed = dest == followedFrame && composing;
  // What can show: the frame while it is followed (its clip may be the last
  // area's), else the bitmap's own clipping rectangle.
  bool whole = followed || !dest->clip;
  x0 = std::max(x0, whole ? 0 : dest->cl);
  y0 = std::max(y0, whole ? 0 : dest->ct);
  x1 = std::min(x1, (whole ? dest->w : dest->cr) - 1);
  y1 = std::min(y1, (whole ? dest->h : dest->cb) - 1);
  if (x0 > x1 || y0 > y1) return false;
  if (!followed) return true;
  present::Area area{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
  if (drawnCount < maxDrawn)
    drawn[drawnCount++] = area;
  else
    overflow = true;
  MarkDrawn(area);
  set_clip_rect(dest, x0, y0, x1, y1);
  drawing = true;
  return true;
}

void DrawingDone(BITMAP* dest) {
  if (dest != followedFrame || !drawing) return;
  set_clip_rect(dest, 0, 0, dest->w - 1, dest->h - 1);
  drawing = false;
}

void FrameDrawn(BITMAP* dest) {
  if (dest != followedFrame) return;
  DrawingDone(dest);
  if (!composing) return;
  composing = false;
  frameIntact = true;
}

const present::Span* present::RowsDrawnSincePresented(const BITMAP* buffer) {
  return buffer == followedFrame && !everyRow ? rowsDrawn : nullptr;
}

void present::NoteFramePresented(const BITMAP* buffer) {
  if (buffer != followedFrame) return;
  std::fill(rowsDrawn, rowsDrawn + present::maxFrameH, present::Span{present::maxFrameW, 0});
  everyRow = false;
}
