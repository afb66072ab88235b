// The player's own controls: which keys and pad buttons do what, read once at
// start-up from controls.conf over the defaults.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// What a key or a button can be bound to.
enum Action {
  actionUp,
  actionDown,
  actionLeft,
  actionRight,
  actionFire,
  actionFast,
  actionPause,
  actionCount
};

// Names one action may have on one device.
constexpr int maxNamesPerAction = 8;
// The pad's buttons the game reads, 0 to 31, as many as the library knows.
constexpr int padButtons = 32;
// A controls file larger than this is not read.
constexpr long maxControlsFileSize = 64 * 1024;

// The keys (the library's scancodes) or the buttons bound to one action.
struct Binding {
  int count = 0;
  int codes[maxNamesPerAction] = {};
};

struct Bindings {
  Binding keys[actionCount];
  Binding buttons[actionCount];
};

// The game's own controls: the arrows and W A S D, Space and right Ctrl, Enter,
// P and Pause; the pad's buttons 0 (fire), 1 (fast) and 7 (pause).
Bindings DefaultBindings();

// The scancode the library names so, in any case, or 0.
int ScancodeNamed(std::string_view name);

// Reads the text of a controls file over bindings. Each line it cannot read is
// left out and named in complaints as "controls.conf:LINE: what is wrong".
void ParseControls(std::string_view text, Bindings& bindings, std::vector<std::string>& complaints);

// $XDG_CONFIG_HOME/subwave/controls.conf, or ~/.config/subwave/controls.conf
// where it is unset or empty; empty when neither is known.
std::string ControlsPath();

// The file's bindings over the defaults; a missing one is no complaint, a bad one gets one
// and the defaults. It never blocks (a FIFO is refused).
Bindings ReadControlsFile(const std::string& path, std::vector<std::string>& complaints);
