// The pad as the rules read it, through a real joystick device (jsfs, at
// /dev/input in the mount namespace with-pad.sh makes): the stick, the D-pad,
// the buttons and the keys together, the kernel's INIT events, bursts, a pad
// plugged in and pulled out, and a device that answers nonsense.
#include "Gamepad.h"

#include <allegro.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "Controls.h"
#include "headless.h"

namespace {

// Writes commands to the device's feed; when the write returns, the events are there.
void Feed(const std::string& commands) {
  int fd = open("/dev/input/feed", O_WRONLY);
  ASSERT_GE(fd, 0) << "no /dev/input/feed: run through with-pad.sh";
  ASSERT_EQ(write(fd, commands.data(), commands.size()), static_cast<ssize_t>(commands.size()));
  close(fd);
}

// The controls as words, so that a failure reads as what is held.
std::string Held(const TickInput& in) {
  std::string s;
  for (auto [on, name] : {std::pair{in.up, "up"},
                          {in.down, "down"},
                          {in.left, "left"},
                          {in.right, "right"},
                          {in.fire, "fire"},
                          {in.fast, "fast"}})
    if (on) s += s.empty() ? name : std::string(" ") + name;
  return s;
}

class GamepadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::memset(const_cast<char*>(key), 0, KEY_MAX);
    UseBindings(DefaultBindings());
    // A common pad: two sticks, two triggers and the D-pad; eleven buttons.
    Feed("mend\nplug 8 11 Test pad\n");
    StopGamepad();
    testing::internal::CaptureStderr();
    StartGamepad();
    said = testing::internal::GetCapturedStderr();
    ASSERT_GE(GamepadDescriptor(), 0) << said;
    PollGamepad();
  }
  void TearDown() override {
    StopGamepad();
    std::memset(const_cast<char*>(key), 0, KEY_MAX);
  }

  // One pass's poll, with what the game said meanwhile.
  std::string Poll() {
    testing::internal::CaptureStderr();
    PollGamepad();
    return testing::internal::GetCapturedStderr();
  }

  std::string said;
};

TEST_F(GamepadTest, StickDPadButtonsAndKeys) {
  std::string burst;
  for (int i = 0; i < 100; ++i)
    burst += "axis 0 " + std::to_string(i % 2 ? -32767 : 32767) + "\nbutton 0 " +
             std::to_string(i % 2) + "\n";
  struct Case {
    const char* name;
    std::string events;
    std::vector<int> keys;
    const char* held;
    bool pause;
  } cases[] = {
      {"the stick left", "axis 0 -32767", {}, "left", false},
      {"the stick right", "axis 0 32767", {}, "right", false},
      {"the stick up", "axis 1 -32767", {}, "up", false},
      {"the stick down", "axis 1 32767", {}, "down", false},
      {"the stick up and left at once", "axis 0 -20000\naxis 1 -20000", {}, "up left", false},
      {"the stick back at the centre", "axis 0 32767\naxis 0 0", {}, "", false},
      {"the stick at the dead zone's edge", "axis 0 8192\naxis 1 -8192", {}, "", false},
      {"the stick just past the dead zone", "axis 0 8193\naxis 1 -8193", {}, "up right", false},
      {"the stick just past it the other way", "axis 0 -8193\naxis 1 8193", {}, "down left", false},
      {"the D-pad", "axis 6 -32767\naxis 7 32767", {}, "down left", false},
      {"the second stick and the triggers",
       "axis 2 32767\naxis 3 -32767\naxis 4 32767\naxis 5 32767",
       {},
       "",
       false},
      {"button 0 fires", "button 0 1", {}, "fire", false},
      {"button 1 flies fast", "button 1 1", {}, "fast", false},
      {"button 7 pauses, and holds nothing", "button 7 1", {}, "", true},
      {"Start pressed and let go between two polls", "button 7 1\nbutton 7 0", {}, "", true},
      {"the other buttons", "button 2 1\nbutton 3 1\nbutton 6 1\nbutton 10 1", {}, "", false},
      {"fire let go", "button 0 1\nbutton 0 0", {}, "", false},
      {"pad and keys together",
       "axis 0 32767\nbutton 1 1",
       {KEY_UP, KEY_SPACE},
       "up right fire fast",
       false},
      {"a key and the pad, the other way", "axis 0 32767", {KEY_LEFT}, "left right", false},
      {"a burst of 200 events in one write", burst, {}, "left fire", false},
      {"numbers past the pad's and the game's limits",
       "axis 8 32767\naxis 200 -32767\nbutton 11 1\nbutton 40 1\nbutton 255 1",
       {},
       "",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    for (int k : c.keys) key[k] = 1;
    Feed(c.events + "\n");
    EXPECT_EQ(Poll(), "");
    EXPECT_EQ(Held(HeldControls()), c.held);
    EXPECT_EQ(PausePressed(), c.pause);
    TearDown();
  }
}

// The kernel sends the pad's state as it stands when it is opened: held
// from the first poll, and a button already down is no press.
TEST_F(GamepadTest, TheStateAtOpeningComesAsTheKernelsInitEvents) {
  Feed("axis 0 -32767\nbutton 0 1\nbutton 7 1\n");
  StopGamepad();
  StartGamepad();
  PollGamepad();
  EXPECT_EQ(Held(HeldControls()), "left fire");
  EXPECT_FALSE(PausePressed());
}

TEST_F(GamepadTest, PulledOutWithTheStickAndFireHeldLetsGoOfAll) {
  Feed("axis 0 32767\naxis 7 -32767\nbutton 0 1\nbutton 1 1\n");
  // What a loop waiting on the pad sees: input, then the device gone.
  pollfd watch{GamepadDescriptor(), POLLIN, 0};
  EXPECT_EQ(poll(&watch, 1, 0), 1);
  EXPECT_EQ(watch.revents, POLLIN);
  EXPECT_EQ(PadWaitMilliseconds(), -1);
  PollGamepad();
  ASSERT_EQ(Held(HeldControls()), "up right fire fast");
  Feed("unplug\n");
  EXPECT_EQ(poll(&watch, 1, 0), 1);
  EXPECT_EQ(watch.revents & (POLLERR | POLLHUP), POLLERR | POLLHUP);
  std::string line = Poll();
  EXPECT_EQ(Held(HeldControls()), "");
  EXPECT_EQ(GamepadDescriptor(), -1);
  EXPECT_EQ(line, "subwave: the gamepad is gone (No such device); playing on by keyboard\n");
  key[KEY_DOWN] = 1;
  EXPECT_EQ(Held(HeldControls()), "down") << "the keyboard plays on";
  EXPECT_EQ(Poll(), "") << "one line, not one a pass";
  EXPECT_GT(PadWaitMilliseconds(), 0);
  EXPECT_LE(PadWaitMilliseconds(), padCheckSeconds * 1000 + 1);
}

TEST_F(GamepadTest, APadPluggedInDuringPlayIsFoundWithinTheCheck) {
  Feed("unplug\n");
  StopGamepad();
  StartGamepad();
  ASSERT_EQ(GamepadDescriptor(), -1);
  Feed("plug 8 11 Late pad\n");
  std::string line;
  auto end = std::chrono::steady_clock::now() +
             std::chrono::seconds(2 * static_cast<int>(padCheckSeconds) + 3);
  while (GamepadDescriptor() < 0 && std::chrono::steady_clock::now() < end) {
    line += Poll();
    usleep(10000);
  }
  ASSERT_GE(GamepadDescriptor(), 0) << "not found";
  EXPECT_EQ(line, "subwave: gamepad \"Late pad\" at /dev/input/js0\n");
  Feed("axis 1 32767\n");
  PollGamepad();
  EXPECT_EQ(Held(HeldControls()), "down");
}

// Each leaves the game playing by keyboard, with one line where the pad is lost.
TEST_F(GamepadTest, ADeviceAnsweringNonsenseLeavesTheKeyboardPlaying) {
  struct Case {
    const char* name;
    const char* commands;
    bool reopen;
    const char* line;
  } cases[] = {
      {"its ioctls fail", "fail ioctl", true,
       "subwave: the gamepad at /dev/input/js0 does not answer as a joystick; playing by "
       "keyboard\n"},
      {"its reads fail", "axis 0 32767\nfail read", false,
       "subwave: the gamepad is gone (Input/output error); playing on by keyboard\n"},
      {"it hands out half an event", "button 0 1\nbroken", false,
       "subwave: the gamepad is gone (it sends broken events); playing on by keyboard\n"},
      {"it never stops sending", "storm", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    Feed(std::string(c.commands) + "\n");
    std::string line;
    if (c.reopen) {
      StopGamepad();
      testing::internal::CaptureStderr();
      StartGamepad();
      line = testing::internal::GetCapturedStderr();
    }
    line += Poll();
    line += Poll();
    EXPECT_EQ(line, c.line);
    key[KEY_UP] = 1;
    key[KEY_RCONTROL] = 1;
    TickInput in = HeldControls();
    EXPECT_TRUE(in.up && in.fire && !in.down);
    TearDown();
  }
}

// The player's own buttons: a line replaces that action's buttons, the rest keep theirs.
TEST_F(GamepadTest, ButtonsOfThePlayersChoosing) {
  Bindings bindings = DefaultBindings();
  std::vector<std::string> complaints;
  ParseControls("[gamepad]\nfire = 3 4\nup = 11\npause = 6\n", bindings, complaints);
  ASSERT_EQ(complaints, std::vector<std::string>{});
  UseBindings(bindings);
  Feed("plug 8 16\n");
  StopGamepad();
  StartGamepad();
  Feed("button 0 1\nbutton 4 1\nbutton 11 1\nbutton 1 1\nbutton 7 1\n");
  PollGamepad();
  EXPECT_EQ(Held(HeldControls()), "up fire fast");
  EXPECT_FALSE(PausePressed());
  Feed("button 6 1\n");
  PollGamepad();
  EXPECT_TRUE(PausePressed());
}

}  // namespace
