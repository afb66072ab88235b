// A ship: the player's or an enemy's. Position, size, avatar cell, label,
// velocity and the alive flag; the rules of the game live in the tick.
#pragma once

#include <string>

struct BITMAP;
struct FONT;

// The playfield's size, fixed here rather than read from the screen: a ship
// moves strictly inside it.
constexpr int fieldW = 480;
constexpr int fieldH = 360;

class Hobo {
 public:
  Hobo();
  explicit Hobo(int index);
  ~Hobo();
  Hobo(const Hobo&) = delete;
  Hobo& operator=(const Hobo&) = delete;

  // Applies a roster preset: -1 is the player, 0 to 101 the enemies.
  void Setup(int index);

  void Draw(BITMAP* dest, BITMAP* sheet, float offsetX, float offsetY);
  void AnimateExplosion(BITMAP* dest, double time);

  void NPCMove();
  void Move(int code);
  void DecreaseSpeed();
  void Update();
  void MoveNoAcc();
  void BlowUp(double time);
  void Respawn();

  int W() const { return w; }
  int H() const { return h; }
  float X() const { return x; }
  float Y() const { return y; }
  float VX() const { return vx; }
  float VY() const { return vy; }
  float MaxVelocity() const { return maxVelocity; }
  void SetVelocity(float value) { maxVelocity = value; }
  long long TimeOfDeath() const { return timeOfDeath; }
  bool Exists() const { return exists; }

  // Read by tests and by the content generator's checks.
  bool ShowName() const { return showName; }
  int SheetX() const { return sheetX; }
  int SheetY() const { return sheetY; }
  const std::string& Name() const { return name; }

  // Tests place a ship and set its velocity directly.
  void Place(float newX, float newY) {
    x = newX;
    y = newY;
  }
  void SetSpeed(float newVx, float newVy) {
    vx = newVx;
    vy = newVy;
  }
  // Tests give a ship a label no roster row carries ("LAST ONE", a '%').
  void SetName(const std::string& newName) {
    name = newName;
    labelWidth = -1;
  }

 private:
  float x = 0;
  float y = 0;
  bool showName = false;
  int w = 0;
  int h = 0;
  int sheetX = 0;
  int sheetY = 0;
  std::string name;
  // The label's width in pixels in labelFont, -1 until it is worked out.
  int labelWidth = -1;
  const FONT* labelFont = nullptr;
  int LabelWidth();
  float vx = 0;
  float vy = 0;
  float maxVelocity = 0;
  // The game clock, truncated, at the latest destruction.
  long long timeOfDeath = 0;
  bool exists = false;
};
