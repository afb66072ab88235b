// controls.conf as the game reads it, with the key names of the library's X
// keyboard: remapped, partial, lines it cannot read, whole files it refuses,
// where it is looked for, and the controls held under what it says.
#include "Controls.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "GameFixture.h"
#include "TempDir.h"

namespace {

// Copies only the codes in use, so that a comparison covers their number and order as well as
// their values.
std::vector<int> Codes(const Binding& b) { return std::vector<int>(b.codes, b.codes + b.count); }

class ControlsTest : public GameTest {};

// A line replaces the action's whole list instead of adding to it: "fire = F space" leaves F and
// Space and drops the right Control key, and "fire =" leaves nothing bound. The other device's
// list for the same action stays as it was.
TEST_F(ControlsTest, LinesReplaceThatActionsDefaultsOnThatDevice) {
  using V = std::vector<int>;
  struct Case {
    const char* name;
    const char* text;
    V fireKeys, upKeys, fireButtons, fastButtons;
  } cases[] = {
      {"nothing", "", {KEY_SPACE, KEY_RCONTROL}, {KEY_W, KEY_UP}, {0}, {1}},
      {"fire remapped",
       "[keyboard]\nfire = F space\n",
       {KEY_F, KEY_SPACE},
       {KEY_W, KEY_UP},
       {0},
       {1}},
      {"partial, on both devices",
       "[keyboard]\nup = I\n[gamepad]\nfast = 3\n",
       {KEY_SPACE, KEY_RCONTROL},
       {KEY_I},
       {0},
       {3}},
      {"any case, comments, blank lines, CRLF, tabs",
       "# mine\r\n\r\n[KEYBOARD]\r\n\tFire\t=\treturn   # Enter\r\n[GamePad]\r\nFIRE = 2 5\r\n",
       {KEY_ENTER},
       {KEY_W, KEY_UP},
       {2, 5},
       {1}},
      {"the later of two lines",
       "[keyboard]\nfire = F\nfire = G\n",
       {KEY_G},
       {KEY_W, KEY_UP},
       {0},
       {1}},
      {"no names: none", "[keyboard]\nfire =\n[gamepad]\nfire =\n", {}, {KEY_W, KEY_UP}, {}, {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Fresh defaults for each case, as ParseControls writes into the bindings it is given and one
    // case's remapping would show in the next.
    Bindings b = DefaultBindings();
    std::vector<std::string> complaints;
    ParseControls(c.text, b, complaints);
    EXPECT_EQ(complaints, std::vector<std::string>{});
    EXPECT_EQ(Codes(b.keys[actionFire]), c.fireKeys);
    EXPECT_EQ(Codes(b.keys[actionUp]), c.upKeys);
    EXPECT_EQ(Codes(b.buttons[actionFire]), c.fireButtons);
    EXPECT_EQ(Codes(b.buttons[actionFast]), c.fastButtons);
    // No case mentions pause, so its defaults must survive them all. The extra parentheses keep
    // the macro from splitting its arguments at the comma in the braces.
    EXPECT_EQ(Codes(b.keys[actionPause]), (V{KEY_P, KEY_PAUSE}));
  }
}

TEST_F(ControlsTest, LinesItCannotReadAreNamedAndLeftOut) {
  const char* text =
      "fire = F\n"
      "[keyboard]\n"
      "jump = J\n"
      "fire G\n"
      "fire = G Nosuchkey\n"
      "fire = Escape\n"
      "up = F5\n"
      "down = a b c d e f g h i\n"
      "left = J\n"
      "[mouse]\n"
      "fire = 1\n"
      "[gamepad]\n"
      "fire = 32\n"
      "fast = x\n"
      "pause = 6\n"
      "[gamepad\n";
  Bindings b = DefaultBindings();
  std::vector<std::string> complaints;
  ParseControls(text, b, complaints);
  EXPECT_EQ(complaints,
            (std::vector<std::string>{
                "controls.conf:1: a line before [keyboard] or [gamepad]",
                "controls.conf:3: unknown action 'jump' (the actions are up, down, left, "
                "right, fire, fast and pause)",
                "controls.conf:4: no '=' (a line is ACTION = NAME ...)",
                "controls.conf:5: no key is named 'Nosuchkey'",
                "controls.conf:6: 'Escape' cannot be bound: F5, Esc and F4 keep their work",
                "controls.conf:7: 'F5' cannot be bound: F5, Esc and F4 keep their work",
                "controls.conf:8: more than 8 names for one action",
                "controls.conf:10: unknown section [mouse] (the sections are [keyboard] "
                "and [gamepad])",
                "controls.conf:13: no button '32' (buttons are numbers 0 to 31)",
                "controls.conf:14: no button 'x' (buttons are numbers 0 to 31)",
                "controls.conf:16: a section's name ends with ']'",
            }));
  // The lines it could read still count; the others keep the defaults.
  EXPECT_EQ(Codes(b.keys[actionLeft]), std::vector<int>{KEY_J});
  EXPECT_EQ(Codes(b.keys[actionFire]), (std::vector<int>{KEY_SPACE, KEY_RCONTROL}));
  EXPECT_EQ(Codes(b.keys[actionUp]), (std::vector<int>{KEY_W, KEY_UP}));
  EXPECT_EQ(Codes(b.buttons[actionPause]), std::vector<int>{6});
  // Still button 0, so neither the 1 under [mouse] nor the 32 was taken.
  EXPECT_EQ(Codes(b.buttons[actionFire]), std::vector<int>{0});
}

TEST_F(ControlsTest, AWholeFileItRefusesGetsOneLineAndTheDefaults) {
  TempDir dir;
  std::string path = dir.path + "/controls.conf";
  std::string valid = "[keyboard]\nfire = F\n";
  struct Case {
    const char* name;
    // Puts the case's file, folder or link at path. A plain function pointer takes only lambdas
    // that capture nothing, so path and valid are passed in.
    void (*make)(const std::string& path, const std::string& valid);
    // Null when no complaint is expected.
    const char* complaint;
    bool remapped;
  } cases[] = {
      {"missing", [](const std::string&, const std::string&) {}, nullptr, false},
      {"exactly 64 KiB",
       [](const std::string& p, const std::string& v) {
         // The valid text is 20 bytes, so 65515 '#' and the newline make exactly 65536. The filler
         // reads as one long comment and leaves the binding alone.
         std::ofstream(p) << v << std::string(64 * 1024 - v.size() - 1, '#') << '\n';
       },
       nullptr, true},
      {"a byte over 64 KiB",
       [](const std::string& p, const std::string& v) {
         // One '#' more than above, 65537 bytes in all. The good line at the top must not count
         // then: the file is refused whole.
         std::ofstream(p) << v << std::string(64 * 1024 - v.size(), '#') << '\n';
       },
       "controls.conf: is larger than 64 KiB; playing with the default controls", false},
      {"a folder", [](const std::string& p, const std::string&) { mkdir(p.c_str(), 0755); },
       "controls.conf: is a folder, not a file; playing with the default controls", false},
      {"a FIFO nobody writes to",
       [](const std::string& p, const std::string&) { mkfifo(p.c_str(), 0644); },
       "controls.conf: is not a regular file; playing with the default controls", false},
      {"a link to a file",
       [](const std::string& p, const std::string& v) {
         std::ofstream(p + ".real") << v;
         std::filesystem::create_symlink(p + ".real", p);
       },
       nullptr, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears what the case before left, be it file, folder, FIFO or link. For a link, only the
    // link goes, not its target.
    std::filesystem::remove_all(path);
    c.make(path, valid);
    std::vector<std::string> complaints;
    // For the FIFO this must return by itself: an ordinary blocking open for reading would wait
    // for a writer that never comes, and the test would hang.
    Bindings b = ReadControlsFile(path, complaints);
    EXPECT_EQ(complaints,
              c.complaint ? std::vector<std::string>{c.complaint} : std::vector<std::string>{});
    EXPECT_EQ(Codes(b.keys[actionFire]),
              c.remapped ? std::vector<int>{KEY_F} : (std::vector<int>{KEY_SPACE, KEY_RCONTROL}));
  }
  // A config folder that is a file holds no controls.conf either: no line.
  std::filesystem::remove_all(path);
  // The path is now a regular file, so looking below it fails because a parent is not a folder, a
  // different error from a missing file. Both must pass in silence.
  std::ofstream(path) << valid;
  std::vector<std::string> complaints;
  Bindings b = ReadControlsFile(path + "/subwave/controls.conf", complaints);
  EXPECT_EQ(complaints, std::vector<std::string>{});
  EXPECT_EQ(Codes(b.keys[actionFire]), (std::vector<int>{KEY_SPACE, KEY_RCONTROL}));
}

TEST_F(ControlsTest, TheFileIsLookedForInTheConfigFolder) {
  struct Case {
    // Null stands for a variable that is not set, "" for one set to nothing. An empty
    // XDG_CONFIG_HOME falls back to HOME just as an unset one does, and with neither set the path
    // is empty.
    const char* config;
    const char* home;
    const char* path;
  } cases[] = {
      {"/x/config", "/x/home", "/x/config/subwave/controls.conf"},
      {nullptr, "/x/home", "/x/home/.config/subwave/controls.conf"},
      {"", "/x/home", "/x/home/.config/subwave/controls.conf"},
      {nullptr, nullptr, ""},
  };
  // Kept as a copy, because the pointer getenv returns may not outlive the setenv calls below.
  std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
  for (const Case& c : cases) {
    c.config ? setenv("XDG_CONFIG_HOME", c.config, 1) : unsetenv("XDG_CONFIG_HOME");
    c.home ? setenv("HOME", c.home, 1) : unsetenv("HOME");
    EXPECT_EQ(ControlsPath(), c.path);
  }
  // The environment belongs to the whole process, so later tests would otherwise look under
  // /x/home or find no home. The checks above do not stop the test when they fail, so this is
  // reached.
  setenv("HOME", home.c_str(), 1);
  unsetenv("XDG_CONFIG_HOME");
}

// What the file says is what the rules get, and what it cannot read is said once.
TEST_F(ControlsTest, TheControlsHeldFollowTheFile) {
  TempDir dir;
  std::filesystem::create_directories(dir.path + "/subwave");
  std::ofstream(dir.path + "/subwave/controls.conf")
      << "[keyboard]\nfire = F\nfast = Tab\nleft = nokey\n";
  // Leads ReadControls to the file just written instead of the user's own.
  setenv("XDG_CONFIG_HOME", dir.path.c_str(), 1);
  testing::internal::CaptureStderr();
  ReadControls();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "controls.conf:4: no key is named 'nokey'\n");
  unsetenv("XDG_CONFIG_HOME");
  // Space is a default key for fire, but the file's line replaced it. It stays held below, so the
  // fire seen there can only come from F.
  Hold(KEY_SPACE);
  EXPECT_FALSE(HeldControls().fire);
  Hold(KEY_F);
  Hold(KEY_TAB);
  // The line for left named no known key and was dropped, so its default key A must still work.
  Hold(KEY_A);
  TickInput in = HeldControls();
  EXPECT_TRUE(in.fire && in.fast && in.left);
  // HeldControls is given no bindings and uses those in force for the whole process, so the
  // defaults are put back for the tests that follow.
  UseBindings(DefaultBindings());
}

}  // namespace
