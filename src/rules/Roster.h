// The roster of enemy ships: one user handle and one avatar cell of the
// sheet "subscribers.bmp" for each of the subscriberAmt enemies.
#pragma once

// The number of enemies in the wave.
constexpr int subscriberAmt = 102;

// The avatar sheet is a grid of square cells of this many pixels.
constexpr int avatarCell = 88;
constexpr int sheetColumns = 10;
constexpr int sheetRows = 7;

// The common "no picture" avatar, shared by every enemy without one of its own.
constexpr int defaultColumn = 9;
constexpr int defaultSheetRow = 6;

struct RosterRow {
  const char* handle;  // shown above the enemy
  int column;          // avatar cell in the sheet, in cells
  int sheetRow;
};

extern const RosterRow roster[subscriberAmt];
