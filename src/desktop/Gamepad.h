// The gamepad: its first stick and D-pad as directions and its buttons, read
// once a pass; a pad plugged in during play is found, one pulled out lets go.
#pragma once

#include <cstdint>

// What the pad holds now.
struct PadControls {
  // The first stick or the D-pad pushed past the dead zone that way.
  bool up = false;
  bool down = false;
  bool left = false;
  bool right = false;
  // Bit n: button n is down.
  std::uint32_t buttons = 0;
};

// A stick steers once pushed further than this from its centre (of 32767):
// the library's own threshold for a stick's direction.
constexpr int padDeadZone = 8192;
// Without a pad, this often the game looks for one plugged in.
constexpr double padCheckSeconds = 2.0;

// Opens the pad when one is plugged in; called once as the library starts.
void StartGamepad();
// Takes in what the pad sent and, without one, looks for one every padCheckSeconds; cheap
// enough for every pass.
void PollGamepad();
// What the last poll left held; nothing without a pad.
PadControls PadHeld();
// Bit n: button n was pressed since the last call, however short the press.
std::uint32_t TakePadPresses();
// The open pad's descriptor, which a waiting loop may watch for input, or -1.
int GamepadDescriptor();
// How long a waiting loop may sleep before PollGamepad has work: -1 while the descriptor
// wakes it, else the milliseconds to the next look for a pad.
int PadWaitMilliseconds();
// Closes the pad, as if none had been found: for tests.
void StopGamepad();
