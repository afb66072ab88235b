// The gamepad, read from the kernel's joystick device by the game itself; the
// library's driver where that is asked for or there is no such device.
#include "Gamepad.h"

#include <allegro.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#if __has_include(<linux/joystick.h>)
#include <linux/input.h>
#include <linux/joystick.h>
#define SUBWAVE_OWN_PAD_READING 1
#endif

namespace {

double Now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// The library's way: install_joystick opens the pad at start-up only, and
// poll_joystick fills joy[].
bool byLibrary = false;
std::uint32_t libraryHeld = 0;
std::uint32_t presses = 0;

#ifdef SUBWAVE_OWN_PAD_READING
// The library's driver finds pads only at install, holds a pulled-out pad's last state and
// reads a busy device without end; SUBWAVE_LIBRARY_GAMEPAD leaves the pad to it.

enum Role : unsigned char { noRole, stickX, stickY, hatX, hatY, roles };

struct Pad {
  int fd = -1;
  int axes = 0;
  int buttons = 0;
  Role role[256] = {};
  int value[roles] = {};
  std::uint32_t held = 0;
};
Pad pad;

// The paths the library looks at, or the one its configuration names.
char paths[2][256] = {"/dev/input/js0", "/dev/js0"};
int pathCount = 2;
double nextCheck = 0;

// The device last refused or lost, named once and not opened again while it stays; a pad
// plugged in again is a new file.
bool refused = false;
struct stat refusedFile;

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_ctim.tv_sec == b.st_ctim.tv_sec &&
         a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

void Refuse(const struct stat& st, const char* path, const char* why) {
  refused = true;
  refusedFile = st;
  std::fprintf(stderr, "subwave: the gamepad at %s %s; playing by keyboard\n", path, why);
}

// Opens the pad at path when it answers as one.
bool Open(const char* path) {
  struct stat st;
  if (stat(path, &st) != 0) return false;
  if (refused && SameFile(st, refusedFile)) return false;
  int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    char why[128];
    std::snprintf(why, sizeof why, "cannot be opened (%s)", std::strerror(errno));
    Refuse(st, path, why);
    return false;
  }
  std::uint32_t version = 0;
  unsigned char axes = 0, buttons = 0;
  if (ioctl(fd, JSIOCGVERSION, &version) < 0 || version < 0x010000 ||
      ioctl(fd, JSIOCGAXES, &axes) < 0 || ioctl(fd, JSIOCGBUTTONS, &buttons) < 0) {
    close(fd);
    Refuse(st, path, "does not answer as a joystick");
    return false;
  }
  char name[128] = "";
  if (ioctl(fd, JSIOCGNAME(sizeof name - 1), name) < 0) std::strcpy(name, "gamepad");
  pad = Pad{};
  pad.fd = fd;
  pad.axes = axes;
  pad.buttons = buttons;
  // Which axis is which, as the kernel maps them; without its map, the first
  // two axes are the first stick, as on every common pad.
  unsigned char map[ABS_CNT];
  if (ioctl(fd, JSIOCGAXMAP, map) >= 0) {
    for (int a = 0; a < axes && a < ABS_CNT; ++a)
      pad.role[a] = map[a] == ABS_X       ? stickX
                    : map[a] == ABS_Y     ? stickY
                    : map[a] == ABS_HAT0X ? hatX
                    : map[a] == ABS_HAT0Y ? hatY
                                          : noRole;
  } else {
    pad.role[0] = stickX;
    pad.role[1] = stickY;
  }
  refused = false;
  std::fprintf(stderr, "subwave: gamepad \"%s\" at %s\n", name, path);
  return true;
}

void LookForPad() {
  for (int i = 0; i < pathCount; ++i)
    if (Open(paths[i])) return;
}

// The pad is gone or broken: everything it held is let go at once.
void Lose(const char* why) {
  struct stat st;
  if (fstat(pad.fd, &st) == 0) {
    refused = true;
    refusedFile = st;
  }
  close(pad.fd);
  pad = Pad{};
  nextCheck = Now() + padCheckSeconds;
  std::fprintf(stderr, "subwave: the gamepad is gone (%s); playing on by keyboard\n", why);
}

void Apply(const js_event& e) {
  bool first = e.type & JS_EVENT_INIT;
  switch (e.type & ~JS_EVENT_INIT) {
    case JS_EVENT_BUTTON: {
      // Numbers past what the pad said it has, or past what the game reads, are nonsense.
      if (e.number >= pad.buttons || e.number >= 32) return;
      std::uint32_t bit = 1u << e.number;
      // A button already down when the pad was opened is no press.
      if (e.value && !(pad.held & bit) && !first) presses |= bit;
      pad.held = e.value ? pad.held | bit : pad.held & ~bit;
      return;
    }
    case JS_EVENT_AXIS:
      if (e.number < pad.axes) pad.value[pad.role[e.number]] = e.value;
      return;
  }
}

void ReadPad() {
  js_event events[64];
  // A device that never stops sending gets this much of each pass and no more.
  for (int reads = 0; reads < 16; ++reads) {
    ssize_t n = read(pad.fd, events, sizeof events);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    if (n < 0) return Lose(std::strerror(errno));
    if (n == 0) return Lose("it has closed");
    // The kernel hands out whole events only.
    if (n % static_cast<ssize_t>(sizeof events[0]) != 0) return Lose("it sends broken events");
    int count = static_cast<int>(n / static_cast<ssize_t>(sizeof events[0]));
    for (int i = 0; i < count; ++i) Apply(events[i]);
    if (count < 64) return;
  }
}
#endif

}  // namespace

void StartGamepad() {
#ifdef SUBWAVE_OWN_PAD_READING
  byLibrary = std::getenv("SUBWAVE_LIBRARY_GAMEPAD") != nullptr;
#else
  byLibrary = true;
#endif
  if (byLibrary) {
    install_joystick(JOY_TYPE_AUTODETECT);
    return;
  }
#ifdef SUBWAVE_OWN_PAD_READING
  // A device named in the library's configuration is the one to read, as the library would.
  const char* named = get_config_string("joystick", "joystick_device_0", nullptr);
  if (!named) named = get_config_string("joystick", "joystick_device", nullptr);
  if (named && *named) {
    std::snprintf(paths[0], sizeof paths[0], "%s", named);
    pathCount = 1;
  }
  if (pad.fd >= 0) close(pad.fd);
  pad = Pad{};
  LookForPad();
  nextCheck = Now() + padCheckSeconds;
#endif
}

void PollGamepad() {
  if (byLibrary) {
    if (num_joysticks == 0) return;
    poll_joystick();
    std::uint32_t held = 0;
    for (int b = 0; b < joy[0].num_buttons && b < 32; ++b)
      if (joy[0].button[b].b) held |= 1u << b;
    presses |= held & ~libraryHeld;
    libraryHeld = held;
    return;
  }
#ifdef SUBWAVE_OWN_PAD_READING
  if (pad.fd >= 0) return ReadPad();
  double now = Now();
  if (now < nextCheck) return;
  nextCheck = now + padCheckSeconds;
  LookForPad();
  if (pad.fd >= 0) ReadPad();
#endif
}

PadControls PadHeld() {
  PadControls c;
  if (byLibrary) {
    if (num_joysticks == 0 || joy[0].num_sticks == 0) return c;
    const JOYSTICK_STICK_INFO& stick = joy[0].stick[0];
    c.left = stick.axis[0].d1;
    c.right = stick.axis[0].d2;
    c.up = stick.num_axis > 1 && stick.axis[1].d1;
    c.down = stick.num_axis > 1 && stick.axis[1].d2;
    c.buttons = libraryHeld;
    return c;
  }
#ifdef SUBWAVE_OWN_PAD_READING
  const int* v = pad.value;
  c.left = v[stickX] < -padDeadZone || v[hatX] < -padDeadZone;
  c.right = v[stickX] > padDeadZone || v[hatX] > padDeadZone;
  c.up = v[stickY] < -padDeadZone || v[hatY] < -padDeadZone;
  c.down = v[stickY] > padDeadZone || v[hatY] > padDeadZone;
  c.buttons = pad.held;
#endif
  return c;
}

std::uint32_t TakePadPresses() {
  std::uint32_t taken = presses;
  presses = 0;
  return taken;
}

int GamepadDescriptor() {
#ifdef SUBWAVE_OWN_PAD_READING
  return pad.fd;
#else
  return -1;
#endif
}

int PadWaitMilliseconds() {
#ifdef SUBWAVE_OWN_PAD_READING
  if (!byLibrary) {
    if (pad.fd >= 0) return -1;
    double left = nextCheck - Now();
    return left > 0 ? static_cast<int>(left * 1000) + 1 : 0;
  }
#endif
  // The library's driver finds no pad after the start: nothing to look for.
  return -1;
}

void StopGamepad() {
#ifdef SUBWAVE_OWN_PAD_READING
  if (pad.fd >= 0) close(pad.fd);
  pad = Pad{};
  refused = false;
  nextCheck = 0;
#endif
  presses = 0;
}
