// The ship presets: the player's row and the enemies' rows, with their
// handles and their avatar cells.
#include "Roster.h"

#include <cstdlib>

#include "Hobo.h"

// Rows 0 to 98 are in byte order; the last three joined the wave late.
// Rows without a picture of their own wear the common "no picture" avatar.
const RosterRow roster[subscriberAmt] = {
    {"abyssalotter", 0, 0},                              // 0
    {"acornpilot", 1, 0},                                // 1
    {"aerowhisk", 2, 0},                                 // 2
    {"airlockjanet", 3, 0},                              // 3
    {"amberfinch42", 4, 0},                              // 4
    {"anchovyking", 5, 0},                               // 5
    {"antimatterpete", 6, 0},                            // 6
    {"applecorebyte", 7, 0},                             // 7
    {"arcadedrift", 8, 0},                               // 8
    {"asterbloom", 9, 0},                                // 9
    {"astroturnip", defaultColumn, defaultSheetRow},     // 10
    {"aurorabean", 0, 1},                                // 11
    {"backspacebetty", defaultColumn, defaultSheetRow},  // 12
    {"bagelnebula", defaultColumn, defaultSheetRow},     // 13
    {"bananaorbit7", 3, 6},                              // 14
    {"basaltmoth", 1, 1},                                // 15
    {"beepboopgus", defaultColumn, defaultSheetRow},     // 16
    {"bitcrushmara", 3, 1},                              // 17
    {"blueshiftbo", 4, 1},                               // 18
    {"bolt4brunch", 5, 1},                               // 19
    {"brambleduck", 6, 1},                               // 20
    {"bubbletanker", 7, 1},                              // 21
    {"cactusflux", defaultColumn, defaultSheetRow},      // 22
    {"cannedcomet", 2, 6},                               // 23
    {"capybarajet", 8, 1},                               // 24
    {"cardigancrash", 9, 1},                             // 25
    {"cinderpika", defaultColumn, defaultSheetRow},      // 26
    {"cloudlobster", defaultColumn, defaultSheetRow},    // 27
    {"cobaltnoodle", 0, 2},                              // 28
    {"comettoast", 1, 2},                                // 29
    {"cosmicmuffin", 2, 2},                              // 30
    {"crankyquasar", defaultColumn, defaultSheetRow},    // 31
    {"crumbcaptain", defaultColumn, defaultSheetRow},    // 32
    {"daydreamdex", 3, 2},                               // 33
    {"deltawaffle", defaultColumn, defaultSheetRow},     // 34
    {"dizzyorca", 4, 2},                                 // 35
    {"doodlehawk", 5, 2},                                // 36
    {"dustbunny88", defaultColumn, defaultSheetRow},     // 37
    {"eclipsepenny", defaultColumn, defaultSheetRow},    // 38
    {"eggplantace", 6, 2},                               // 39
    {"elmstreetzip", 7, 2},                              // 40
    {"emberwalrus", defaultColumn, defaultSheetRow},     // 41
    {"fennelrocket", 8, 2},                              // 42
    {"fizzgadget", 9, 2},                                // 43
    {"flanneldrone", 0, 3},                              // 44
    {"floppydiskdan", 1, 3},                             // 45
    {"foggymarble", 2, 3},                               // 46
    {"frostyparsnip", 3, 3},                             // 47
    {"fuzzlogic11", defaultColumn, defaultSheetRow},     // 48
    {"galaxygravy", 4, 3},                               // 49
    {"gingerpulsar", 5, 3},                              // 50
    {"glitchbadger", 6, 3},                              // 51
    {"gloomyteapot", 7, 3},                              // 52
    {"gravelgoose", 8, 3},                               // 53
    {"hazelvortex", 9, 3},                               // 54
    {"honeycrater", defaultColumn, defaultSheetRow},     // 55
    {"hoverpickle", 0, 4},                               // 56
    {"inkyplatypus", 1, 4},                              // 57
    {"ionicpancake", 2, 4},                              // 58
    {"jellybeamer", defaultColumn, defaultSheetRow},     // 59
    {"jetlagjuno", 3, 4},                                // 60
    {"jigsawmeteor", defaultColumn, defaultSheetRow},    // 61
    {"kelpcommander", 4, 4},                             // 62
    {"kettlecomet", 5, 4},                               // 63
    {"kiwithruster", 6, 4},                              // 64
    {"lanternfox", defaultColumn, defaultSheetRow},      // 65
    {"lemonwarp", defaultColumn, defaultSheetRow},       // 66
    {"lunarsprout", defaultColumn, defaultSheetRow},     // 67
    {"mangomodem", defaultColumn, defaultSheetRow},      // 68
    {"marmaladeray", defaultColumn, defaultSheetRow},    // 69
    {"meadowlaser", defaultColumn, defaultSheetRow},     // 70
    {"minttorpedo", 7, 4},                               // 71
    {"mossyrover", 8, 4},                                // 72
    {"neonpelican", 9, 4},                               // 73
    {"nimbusnacho", 0, 5},                               // 74
    {"nutmegnova", 1, 5},                                // 75
    {"oatmealorbit", 2, 5},                              // 76
    {"olivesaucer", 3, 5},                               // 77
    {"onyxhamster", defaultColumn, defaultSheetRow},     // 78
    {"pebblepilot", 4, 5},                               // 79
    {"pepperpixel", defaultColumn, defaultSheetRow},     // 80
    {"pocketquasar", defaultColumn, defaultSheetRow},    // 81
    {"puddlejumper3", 5, 5},                             // 82
    {"quartzllama", defaultColumn, defaultSheetRow},     // 83
    {"quietrocket", defaultColumn, defaultSheetRow},     // 84
    {"radishradar", defaultColumn, defaultSheetRow},     // 85
    {"rustyzeppelin", 6, 5},                             // 86
    {"saffronsonar", defaultColumn, defaultSheetRow},    // 87
    {"sockpuppet404", defaultColumn, defaultSheetRow},   // 88
    {"sprocketsue", 7, 5},                               // 89
    {"tangerinetau", 8, 5},                              // 90
    {"thistlebeam", defaultColumn, defaultSheetRow},     // 91
    {"toffeetitan", 9, 5},                               // 92
    {"tundrapuffin", defaultColumn, defaultSheetRow},    // 93
    {"umbrellaufo", defaultColumn, defaultSheetRow},     // 94
    {"velvetvolt", 1, 6},                                // 95
    {"waffleiron99", defaultColumn, defaultSheetRow},    // 96
    {"yodelyak", defaultColumn, defaultSheetRow},        // 97
    {"zestyzircon", defaultColumn, defaultSheetRow},     // 98
    {"kumquatkid", 4, 6},                                // 99
    {"plutoparade", defaultColumn, defaultSheetRow},     // 100
    {"mochimeteor", 5, 6},                               // 101
};

// Applies a preset in two layers: values common to every index first, then the player's or the
// roster row's own over them. StartGame calls it with -1 and then 0 upward, and that order decides
// which random height each ship gets. The time of death is left alone, since RunTick reads it only
// while the player is destroyed, and BlowUp has set it by then.
void Hobo::Setup(int index) {
  showName = true;
  // For an enemy this is the leftward drift NPCMove subtracts on each call, not a limit. RunTick
  // sets it again through SetVelocity before the enemies move, so for them this value holds only
  // until the first tick.
  maxVelocity = 0.8f;
  // Calling this on a destroyed ship brings it back, whatever its index.
  exists = true;
  // An index outside the roster keeps this cell. A valid row replaces it below, even when the row
  // names the same default cell.
  sheetX = defaultColumn * avatarCell;
  sheetY = defaultSheetRow * avatarCell;
  // The enemies line up 240 pixels apart from the right edge of the screen.
  x = static_cast<float>(index * 240 + 480);
  // Every preset draws one random height, the player's too, so the enemies'
  // heights follow the seed in a fixed order.
  y = static_cast<float>(std::rand() % 272 + 15);

  // This test has to stay below the random draw. The player's drawn height, somewhere from 15 to
  // 286, is thrown away here, but skipping the draw would hand it to enemy 0 and shift every later
  // enemy by one.
  if (index == -1) {
    // Replaces the 240 that the line-up formula gives for -1. Respawn repeats the same position,
    // so a change to one start point needs the other changed too.
    x = 16;
    y = 180;
    // Roster row 0 uses cell 0, 0 as well, so the bitmap handed to Draw is what tells the two
    // pictures apart.
    sheetX = 0;
    sheetY = 0;
    // The hit tests, the muzzle position and the playfield bounds all use this size. With it
    // MoveNoAcc keeps x below 480 - 47 = 433 and y below 360 - 21 = 339, and a shot fired from the
    // start point appears at 16 + 47 + 10 = 73, 180 + 10 = 190.
    w = 47;
    h = 21;
    showName = false;
    // Here the field is a speed limit for each axis: Move refuses a step of 0.1 that would reach
    // it. RunTick changes the drift of the enemies only, so the player's limit stays as set here.
    maxVelocity = 10;
    // Clears any speed left from earlier play. The enemies need no such reset, because NPCMove
    // does not read vx or vy.
    vy = 0;
    vx = 0;
  } else if (index >= 0 && index < subscriberAmt) {
    // The size comes before the sheet position because the two products below use w and h as the
    // cell's width and height.
    w = avatarCell;
    h = avatarCell;
    // Turns the row's cell numbers into pixels: row 14, with column 3 and sheet row 6, starts
    // three cell widths across and six cell heights down.
    sheetX = roster[index].column * w;
    sheetY = roster[index].sheetRow * h;
    name = roster[index].handle;
    // Forgets the width measured for an earlier label. LabelWidth measures again only when this is
    // negative or the font has changed, so a stale value would centre the new name by the old
    // one's width.
    labelWidth = -1;
  }
  // Any other row gets only the common values above.
}
