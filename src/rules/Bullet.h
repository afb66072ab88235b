// The player's single shot: a 3 x 3 box that flies 5 pixels a tick to the
// right, drawn as a bright head with two darker squares trailing it.
#pragma once

struct BITMAP;

class Bullet {
 public:
  Bullet();
  ~Bullet();

  void Shoot(float shooterX, float shooterY, int shooterW, int shooterH);
  void Move();
  void Draw(BITMAP* dest);
  void BlowUp() { exists = false; }
  bool Exists() const { return exists; }

  int W() const { return w; }
  int H() const { return h; }
  float X() const { return x; }
  float Y() const { return y; }

 private:
  // An idle shot still has a position: the hit test reads it every tick.
  float x = 0;
  float y = 0;
  int w;
  int h;
  float speed;
  bool exists;
};
