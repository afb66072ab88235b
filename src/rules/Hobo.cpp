// The ship's mechanics and drawing: single-precision fields, each update formed in double
// precision and rounded once when stored.
#include "Hobo.h"

#include <allegro.h>

#include "Draw.h"

namespace {

// One step of acceleration or drag: the double nearest 0.1, not the float.
constexpr double velocityStep = 0.1;

// Float to pixel: truncation toward zero, so -0.5 and 0.5 both land on 0.
int Pixel(double v) { return static_cast<int>(v); }

}  // namespace

Hobo::Hobo() {}

Hobo::Hobo(int index) { Setup(index); }

Hobo::~Hobo() {}

void Hobo::Draw(BITMAP* dest, BITMAP* sheet, float /*offsetX*/, float /*offsetY*/) {
  // Ships are drawn where they are in the playfield; only the background
  // moves with the camera. What cannot show is left out.
  if (exists) {
    if (showName) {
      // The label is printed as it stands, never read as a format; and
      // textprintf would allocate on every frame.
      int middle = Pixel(w / 2 + static_cast<double>(x));
      int top = Pixel(static_cast<double>(y) - 16);
      DrawTextCentred(dest, font, name.c_str(), middle, top, makecol(255, 255, 255), LabelWidth());
    }
    DrawMasked(dest, sheet, sheetX, sheetY, Pixel(x), Pixel(y), w, h);
  }
  // The marker for a ship labelled "LAST ONE" shows even after it is gone.
  if (name == "LAST ONE") {
    double left = x;
    double top = y;
    int x0 = Pixel(left - 10), y0 = Pixel(top - 10);
    int x1 = Pixel(left + w + 10), y1 = Pixel(top + h + 10);
    DrawRect(dest, x0, y0, x1, y1, makecol(255, 0, 0));
  }
}

int Hobo::LabelWidth() {
  if (labelWidth < 0 || labelFont != font) {
    labelWidth = text_length(font, name.c_str());
    labelFont = font;
  }
  return labelWidth;
}

void Hobo::AnimateExplosion(BITMAP* dest, double time) {
  double d = time - static_cast<double>(timeOfDeath);
  int color = makecol(255, 100, 0);
  // Meant: centred on the ship's top-left corner, not its middle.
  int cx = Pixel(x), cy = Pixel(y);
  DrawCircle(dest, cx, cy, Pixel(d * 0.25), color);
  DrawCircle(dest, cx, cy, Pixel(d * 0.5), color);
  DrawCircle(dest, cx, cy, Pixel(d), color);
}

void Hobo::NPCMove() { x = static_cast<float>(static_cast<double>(x) - maxVelocity); }

void Hobo::Move(int code) {
  // Meant: a step that would reach the limit is refused, not clamped.
  double s;
  switch (code) {
    case 8:
      s = vy - velocityStep;
      if (s > -static_cast<double>(maxVelocity)) vy = static_cast<float>(s);
      break;
    case 2:
      s = vy + velocityStep;
      if (maxVelocity > s) vy = static_cast<float>(s);
      break;
    case 4:
      s = vx - velocityStep;
      if (s > -static_cast<double>(maxVelocity)) vx = static_cast<float>(s);
      break;
    case 6:
      s = vx + velocityStep;
      if (maxVelocity > s) vx = static_cast<float>(s);
      break;
    default:
      break;
  }
}

namespace {

// Meant: no clamp at zero, so a small speed crosses it and keeps cycling.
float Drag(float v) {
  if (v < 0) return static_cast<float>(v + velocityStep);
  if (v > 0) return static_cast<float>(v - velocityStep);
  return v;
}

}  // namespace

void Hobo::DecreaseSpeed() {
  vy = Drag(vy);
  vx = Drag(vx);
}

void Hobo::Update() {
  if (vy != 0 || vx != 0) MoveNoAcc();
}

void Hobo::MoveNoAcc() {
  // Meant: strict bounds; a refused step leaves the ship short of the edge, its velocity kept.
  double s = static_cast<double>(y) + vy;
  if (0 < s && s < fieldH - h) y = static_cast<float>(s);
  s = static_cast<double>(x) + vx;
  if (0 < s && s < fieldW - w) x = static_cast<float>(s);
}

void Hobo::BlowUp(double time) {
  timeOfDeath = static_cast<long long>(time);
  exists = false;
}

void Hobo::Respawn() {
  x = 16;
  y = 180;
  exists = true;
  vy = 0;
  vx = 0;
}
