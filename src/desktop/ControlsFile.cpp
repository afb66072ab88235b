// controls.conf: the sections [keyboard] and [gamepad], lines "ACTION = NAME
// ...", "#" comments; read once at start-up, never written.
#include "ControlsFile.h"

#include <allegro.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// Indexed by Action, so the order must follow the enum. A new action without a name here would
// leave a null pointer for ParseControls to compare with.
const char* const actionNames[actionCount] = {"up",   "down", "left", "right",
                                              "fire", "fast", "pause"};

// Compares without regard to case. The casts matter because tolower is undefined for a negative
// char, which a byte above 127 can be.
bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// Returns a view into s, not a copy, so it lives only as long as the text behind it. Stripping
// '\r' lets a file with CRLF line ends read like any other.
std::string_view Trimmed(std::string_view s) {
  const char* space = " \t\r\f\v";
  size_t first = s.find_first_not_of(space);
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(space) - first + 1);
}

// Replaces what was bound. Nothing checks the length, so the list may hold at most
// maxNamesPerAction codes.
void Set(Binding& binding, std::initializer_list<int> codes) {
  binding.count = 0;
  for (int code : codes) binding.codes[binding.count++] = code;
}

// The button a name stands for, 0 to 31, or -1.
int ButtonNamed(std::string_view name) {
  // Two digits at most keep the sum below 100, so it cannot overflow: "07" gives 7, while "32" is
  // out of range and gives -1.
  if (name.empty() || name.size() > 2) return -1;
  int number = 0;
  for (char c : name) {
    if (c < '0' || c > '9') return -1;
    number = number * 10 + (c - '0');
  }
  return number < padButtons ? number : -1;
}

// Reads the names of one line into binding; says what is wrong, or nothing.
std::string ReadNames(std::string_view names, bool keyboard, Binding& binding) {
  // Starting from none means that a line such as "pause =" is valid and leaves the action with
  // nothing bound on that device.
  binding.count = 0;
  while (!(names = Trimmed(names)).empty()) {
    size_t end = names.find_first_of(" \t");
    std::string_view name = names.substr(0, end);
    names = end == std::string_view::npos ? std::string_view() : names.substr(end);
    // Checked before storing, so eight names fit and a ninth is refused rather than written past
    // the end of codes.
    if (binding.count == maxNamesPerAction)
      return "more than " + std::to_string(maxNamesPerAction) + " names for one action";
    int code = keyboard ? ScancodeNamed(name) : ButtonNamed(name);
    if (keyboard && (code == KEY_F4 || code == KEY_F5 || code == KEY_ESC))
      return "'" + std::string(name) + "' cannot be bound: F5, Esc and F4 keep their work";
    // The two lookups fail differently: 0 means no such key, but is a real button, whose failure
    // is -1.
    bool known = keyboard ? code > 0 : code >= 0;
    if (!known)
      return keyboard ? "no key is named '" + std::string(name) + "'"
                      : "no button '" + std::string(name) + "' (buttons are numbers 0 to 31)";
    binding.codes[binding.count++] = code;
  }
  return {};
}

}  // namespace

Bindings DefaultBindings() {
  Bindings b;
  Set(b.keys[actionUp], {KEY_W, KEY_UP});
  Set(b.keys[actionDown], {KEY_S, KEY_DOWN});
  Set(b.keys[actionLeft], {KEY_A, KEY_LEFT});
  Set(b.keys[actionRight], {KEY_D, KEY_RIGHT});
  Set(b.keys[actionFire], {KEY_SPACE, KEY_RCONTROL});
  Set(b.keys[actionFast], {KEY_ENTER});
  Set(b.keys[actionPause], {KEY_P, KEY_PAUSE});
  // The pad's stick and D-pad steer; no button does by default.
  Set(b.buttons[actionFire], {0});
  Set(b.buttons[actionFast], {1});
  Set(b.buttons[actionPause], {7});
  return b;
}

// The search starts at 1 because 0 is the answer for an unknown name. ReadNames relies on that.
int ScancodeNamed(std::string_view name) {
  for (int scancode = 1; scancode < KEY_MAX; ++scancode) {
    const char* known = scancode_to_name(scancode);
    if (known && SameText(name, known)) return scancode;
  }
  return 0;
}

// A good line replaces the action's whole binding for its device, so the last of several wins, and
// actions not mentioned keep what the caller passed in.
void ParseControls(std::string_view text, Bindings& bindings,
                   std::vector<std::string>& complaints) {
  enum { none, keyboard, gamepad, unknown } section = none;
  int number = 0;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    // Counted before blank and comment lines are skipped, so that complaints give the line number
    // an editor shows.
    ++number;
    line = Trimmed(line.substr(0, line.find('#')));
    if (line.empty()) continue;
    std::string wrong;
    if (line.front() == '[') {
      // For "[keyboard]" the bracket is at 9, so 8 characters are taken from position 1. With no
      // ']' the count is huge and substr stops at the line's end; the next check then refuses the
      // line.
      std::string_view name = Trimmed(line.substr(1, line.find(']') - 1));
      if (line.back() != ']') {
        wrong = "a section's name ends with ']'";
        // Leaving the old section in force would bind the following lines to the wrong device.
        section = unknown;
      } else if (SameText(name, "keyboard")) {
        section = keyboard;
      } else if (SameText(name, "gamepad")) {
        section = gamepad;
      } else {
        wrong = "unknown section [" + std::string(name) +
                "] (the sections are [keyboard] and [gamepad])";
        section = unknown;
      }
    } else if (section == unknown) {
      // Its section has been named as wrong already.
      continue;
    } else if (line.find('=') == std::string_view::npos) {
      wrong = "no '=' (a line is ACTION = NAME ...)";
    } else if (section == none) {
      wrong = "a line before [keyboard] or [gamepad]";
    } else {
      std::string_view action = Trimmed(line.substr(0, line.find('=')));
      int a = 0;
      while (a < actionCount && !SameText(action, actionNames[a])) ++a;
      if (a == actionCount) {
        wrong = "unknown action '" + std::string(action) +
                "' (the actions are up, down, left, right, fire, fast and pause)";
      } else {
        // Read into a separate binding, since ReadNames may fail after storing some names; the
        // action then keeps its earlier binding whole.
        Binding read;
        wrong = ReadNames(line.substr(line.find('=') + 1), section == keyboard, read);
        if (wrong.empty()) (section == keyboard ? bindings.keys : bindings.buttons)[a] = read;
      }
    }
    if (!wrong.empty())
      complaints.push_back("controls.conf:" + std::to_string(number) + ": " + wrong);
  }
}

std::string ControlsPath() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config && *config) return std::string(config) + "/subwave/controls.conf";
  const char* home = std::getenv("HOME");
  if (home && *home) return std::string(home) + "/.config/subwave/controls.conf";
  return {};
}

Bindings ReadControlsFile(const std::string& path, std::vector<std::string>& complaints) {
  Bindings bindings = DefaultBindings();
  if (path.empty()) return bindings;
  // Hands back fresh defaults with a single complaint, for failures that concern the file as a
  // whole rather than one line.
  auto refuse = [&](const std::string& why) {
    complaints.push_back("controls.conf: " + why + "; playing with the default controls");
    return DefaultBindings();
  };
  // Never waits: a FIFO or a device opened for reading is refused below.
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  // No file, or no folder for it (a .config that is a file): the defaults.
  if (fd < 0)
    return errno == ENOENT || errno == ENOTDIR ? bindings
                           : refuse(std::string("cannot be opened (") + std::strerror(errno) + ")");
  struct stat st;
  std::string text;
  std::string why;
  // Asks about the open descriptor, not the path, so the file checked is the one read even if the
  // path is replaced meanwhile.
  if (fstat(fd, &st) != 0) {
    why = std::string("cannot be read (") + std::strerror(errno) + ")";
  } else if (S_ISDIR(st.st_mode)) {
    why = "is a folder, not a file";
  } else if (!S_ISREG(st.st_mode)) {
    why = "is not a regular file";
  } else if (st.st_size > maxControlsFileSize) {
    why = "is larger than 64 KiB";
  } else {
    // One byte more than the limit shows a file that grew while read.
    text.resize(maxControlsFileSize + 1);
    size_t got = 0;
    // One read may return less than asked, so it goes on until the end of the file or a full
    // buffer.
    while (got < text.size()) {
      ssize_t n = read(fd, &text[got], text.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        why = std::string("cannot be read (") + std::strerror(errno) + ")";
        break;
      }
      if (n == 0) break;
      got += static_cast<size_t>(n);
    }
    // The buffer holds 65537 bytes: a file of exactly 65536 passes, and one that fills the buffer
    // is refused.
    if (why.empty() && got > static_cast<size_t>(maxControlsFileSize))
      why = "is larger than 64 KiB";
    // Cuts off the unread zero bytes, which ParseControls would otherwise take for text.
    text.resize(got);
  }
  close(fd);
  if (!why.empty()) return refuse(why);
  ParseControls(text, bindings, complaints);
  return bindings;
}
