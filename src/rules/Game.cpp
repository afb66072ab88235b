// The rules of the game: the steps of a tick in their fixed order, the hit tests and the
// camera offset; they call nothing above them.
#include "Game.h"

#include <allegro.h>

#include <cfloat>

// The hit tests compare single-precision sums at the boxes' very edges: no x87 excess
// precision (a 32-bit x86 build needs -msse2 -mfpmath=sse).
static_assert(FLT_EVAL_METHOD == 0, "float arithmetic must be evaluated in float");

std::atomic<int> counter{0};

void IncrementCounter() { counter.fetch_add(1); }

namespace {

// Every sound plays once, at full volume, centred, at its own pitch; a game
// checked without a screen has none.
void PlaySound(SAMPLE* sound) {
  if (sound) play_sample(sound, 255, 128, 1000, 0);
}

}  // namespace

void StartGame(Game& game) {
  game.score = 0;
  game.gameTime = 0.0;
  // The enemies were made empty with the game; the player takes the first
  // random height, then each enemy takes the next one in order.
  game.player.Setup(-1);
  game.theEnd = false;
  for (int i = 0; i < subscriberAmt; ++i) game.enemies[i].Setup(i);
}

void RunTick(Game& game, const TickInput& input) {
  Hobo& player = game.player;
  // Steering: up wins over down, left over right.
  if (input.up && player.Exists())
    player.Move(8);
  else if (input.down && player.Exists())
    player.Move(2);
  if (input.left && player.Exists())
    player.Move(4);
  else if (input.right && player.Exists())
    player.Move(6);

  // Drag only when no steering key at all is down, alive or not.
  if (!(input.up || input.down || input.left || input.right)) player.DecreaseSpeed();

  // Fire: one shot in flight at a time, from where the player is before it moves.
  if (input.fire && player.Exists() && !game.bullet.Exists()) {
    game.bullet.Shoot(player.X(), player.Y(), player.W(), player.H());
    PlaySound(game.shotSound);
  }

  // The whole wave shares one drift speed; Enter makes it fly past.
  float drift = input.fast ? fastDriftSpeed : driftSpeed;
  for (Hobo& enemy : game.enemies) enemy.SetVelocity(drift);

  // The camera follows the player as it was before this tick's move.
  UpdateOffset(&game.offsetX, &game.offsetY, &player, &game.system);

  if (player.Exists()) player.Update();
  if (game.bullet.Exists()) game.bullet.Move();

  // Each enemy drifts, then meets the shot, then the player.
  for (Hobo& enemy : game.enemies) {
    enemy.NPCMove();
    if (Collision(&enemy, &game.bullet) && enemy.Exists() && game.bullet.Exists()) {
      enemy.BlowUp(game.gameTime);
      game.bullet.BlowUp();
      game.score += 1;
      PlaySound(game.explosionSound);
    }
    if (Collision(&player, &enemy) && enemy.Exists() && player.Exists()) {
      game.score -= 1;
      player.BlowUp(game.gameTime);
      enemy.BlowUp(game.gameTime);
      PlaySound(game.explosionSound);
    }
  }

  game.gameTime += 1.0;
  counter.fetch_sub(1);

  // The player comes back where it started, respawnTicks after its destruction.
  if (!player.Exists() && game.gameTime >= static_cast<double>(player.TimeOfDeath() + respawnTicks))
    player.Respawn();

  // The end: the last enemy is far enough behind the player.
  if (static_cast<double>(player.X()) - 480 > game.enemies[subscriberAmt - 1].X())
    game.theEnd = true;
}

namespace {

// Meant: closed boxes, and a's far edges single-precision sums where b's are exact.
template <typename A, typename B>
bool Overlap(const A* a, const B* b) {
  if (!(a->X() + static_cast<float>(a->W()) >= b->X())) return false;
  if (!(static_cast<double>(b->X()) + b->W() >= a->X())) return false;
  if (!(a->Y() + static_cast<float>(a->H()) >= b->Y())) return false;
  if (!(static_cast<double>(b->Y()) + b->H() >= a->Y())) return false;
  return true;
}

}  // namespace

bool Collision(const Hobo* ship, const Bullet* bullet) { return Overlap(bullet, ship); }

bool Collision(const Hobo* first, const Hobo* second) { return Overlap(first, second); }

void UpdateOffset(float* offsetX, float* offsetY, const Hobo* player, const System* system) {
  // Meant: the reference point is half a ship left of and above the corner, not the centre.
  *offsetX = static_cast<float>((player->X() - player->W() * 0.5) - system->Scrw() * 0.5);
  *offsetY = static_cast<float>((player->Y() - player->H() * 0.5) - system->Scrh() * 0.5);
}
