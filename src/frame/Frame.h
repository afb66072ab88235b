// Composing a frame into the back buffer: the background's tiles against the
// camera, the ships, the shot and the texts.
#pragma once

#include "Game.h"

struct BITMAP;

// The picture of the game, into the back buffer, with the caption written
// over it in the middle when one is given.
void ComposeFrame(Game& game, const char* caption = nullptr);

// The 3 x 3 tiled background against the camera offset.
void DrawBackground(BITMAP* dest, BITMAP* background, const System* system, float offsetX,
                    float offsetY);
// Whether the tiles cover the whole frame at every offset the camera can take; only then
// may presenting leave out the clear after a frame.
bool BackgroundCoversEveryFrame(const BITMAP* background, const System* system);
