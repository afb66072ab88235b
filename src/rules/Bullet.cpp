// The player's shot: firing, flight and drawing.
#include "Bullet.h"

#include <allegro.h>

#include "Draw.h"

Bullet::Bullet() {
  exists = false;
  speed = 5.0f;
  h = 3;
  w = 3;
}

Bullet::~Bullet() {}

void Bullet::Shoot(float shooterX, float shooterY, int shooterW, int shooterH) {
  exists = true;
  // Ten pixels beyond the shooter's right edge, level with its middle (halved as an int).
  x = static_cast<float>(static_cast<double>(shooterX) + shooterW + 10.0);
  y = static_cast<float>(static_cast<double>(shooterY) + shooterH / 2);
}

void Bullet::Move() {
  x = x + speed;
  // Meant: a shot at exactly 480 still flies for one more tick.
  if (x > 480.0f) exists = false;
}

void Bullet::Draw(BITMAP* dest) {
  double left = x;
  double top = y;
  // Far trail, near trail, then the head over them.
  const struct {
    double from;
    int colour;
  } parts[] = {
      {-25, makecol(64, 42, 42)}, {-10, makecol(124, 64, 64)}, {0, makecol(246, 154, 154)}};
  for (const auto& p : parts) {
    int x0 = static_cast<int>(left + p.from), y0 = static_cast<int>(top);
    int x1 = static_cast<int>(left + w + p.from), y1 = static_cast<int>(top + h);
    DrawFilledRect(dest, x0, y0, x1, y1, p.colour);
  }
}
