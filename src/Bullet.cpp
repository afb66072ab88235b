// The player's shot: firing, flight and drawing.
#include "Bullet.h"

#include <allegro.h>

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
  // A shot at exactly 480 still flies for one more tick.
  if (x > 480.0f) exists = false;
}

void Bullet::Draw(BITMAP* dest) {
  double left = x;
  double top = y;
  // Far trail, near trail, then the head over them.
  rectfill(dest, static_cast<int>(left - 25), static_cast<int>(top),
           static_cast<int>(left + w - 25), static_cast<int>(top + h), makecol(64, 42, 42));
  rectfill(dest, static_cast<int>(left - 10), static_cast<int>(top),
           static_cast<int>(left + w - 10), static_cast<int>(top + h), makecol(124, 64, 64));
  rectfill(dest, static_cast<int>(left), static_cast<int>(top), static_cast<int>(left + w),
           static_cast<int>(top + h), makecol(246, 154, 154));
}
